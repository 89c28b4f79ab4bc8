#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace lumadesk {

// `render FILE [OUT.png]`: loads FILE as the preview does, draws it at its own size and
// opaque into an off-screen bitmap, writes that as PNG when OUT is given and prints
// "WxH". args holds what follows "render". Returns 0, 1 on a failure (its message on
// err) or 2 on a usage error. Creates an offscreen QGuiApplication when none exists.
int RunRenderCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace lumadesk
