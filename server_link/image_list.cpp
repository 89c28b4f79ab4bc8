/*
 * Turns a comma-separated reply line into list entries, keeping blanks around inner commas and
 * empty fields between them.
 */
#include "server_link/image_list.h"

namespace lumadesk {

namespace {

bool isBlank(char c) {
    // Unsigned, because with a signed char bytes from 0x80 up would be negative and count as
    // blank.
    return static_cast<unsigned char>(c) <= 32;
}

std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

} // namespace

ImageList SplitImageList(std::string_view reply) {
    ImageList entries;
    std::string_view rest = trimBlanks(reply);
    for (auto comma = rest.find(','); comma != std::string_view::npos; comma = rest.find(',')) {
        entries.emplace_back(rest.substr(0, comma));
        rest.remove_prefix(comma + 1);
    }
    // For "a,,b," nothing remains here, so the entries are "a", "" and "b".
    if (!rest.empty()) {
        entries.emplace_back(rest);
    }
    return entries;
}

void FillImageList(std::string_view reply, ImageList& list) {
    list.clear();
    list = SplitImageList(reply);
}

} // namespace lumadesk
