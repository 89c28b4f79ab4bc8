#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lumadesk {

// The entries of the image list as the server listed them: possibly empty, with spaces,
// repeated, in the server's order.
using ImageList = std::vector<std::string>;

// Splits a list reply: blanks and control bytes trimmed from both ends of the whole line,
// then one entry per comma-separated field, a trailing empty field dropped.
ImageList SplitImageList(std::string_view reply);

// Empties list and refills it with the entries of reply.
void FillImageList(std::string_view reply, ImageList& list);

} // namespace lumadesk
