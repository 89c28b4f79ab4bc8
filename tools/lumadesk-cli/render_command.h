#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace lumadesk {

// `render FILE [OUT.png]`: loads FILE as the preview does and prints "WxH". Without OUT
// it does the preview's work: decodes and draws the preview's area once, centred. With OUT
// it draws the whole picture at its own size, opaque, and writes it as PNG. args holds what follows
// "render". Returns 0, 1 on a failure (its message on err) or 2 on a usage error. Creates an
// offscreen QGuiApplication when none exists.
int RunRenderCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace lumadesk
