#pragma once

#include "command_line.h"

#include <ostream>

namespace lumadesk::cli {

// `render FILE [OUT.png]`: loads FILE as the preview does and prints "WxH". Without OUT it does
// the preview's work: decodes and draws the preview's area once, centred. With OUT it draws the
// whole picture at its own size, opaque, and writes it as PNG; an empty picture writes no file.
// Creates an offscreen QGuiApplication when none exists.
void RunRender(const CommandLine& line, std::ostream& out);

} // namespace lumadesk::cli
