#include "update/core/update_page.h"
#include "base/ascii_case.h"

#include <algorithm>

namespace lumadesk {

namespace {

constexpr std::string_view kNameMarker = "META NAME";
constexpr std::string_view kContentMarker = "CONTENT=";
// Name and value start this far after the first letter of their marker, skipping `="`.
constexpr std::size_t kNameSkip = 11;
constexpr std::size_t kContentSkip = 9;
// The closing quote must lie within this many characters from the start of the text.
constexpr std::size_t kQuotedLimit = 255;

// The text from `start` up to the next double quote within the limit; empty without one.
std::string_view quotedText(std::string_view line, std::size_t start) {
    if (start >= line.size()) {
        return {};
    }
    const std::string_view window = line.substr(start, kQuotedLimit);
    const std::size_t quote = window.find('"');
    return quote == std::string_view::npos ? std::string_view{} : window.substr(0, quote);
}

std::string* valueFor(std::string_view name, const TagInfo& tags, PageInfo& page) {
    const std::pair<const std::string&, std::string&> slots[] = {
        {tags.ProductName, page.ProductName},
        {tags.ClientFileName, page.ClientFileName},
        {tags.Version, page.Version},
        {tags.Author, page.Author},
        {tags.Email, page.Email},
        {tags.Download, page.Download},
        {tags.Redirection, page.Redirection},
        {tags.RunParameters, page.RunParameters}};
    for (const auto& [tag, value] : slots) {
        if (tag == name) {
            return &value;
        }
    }
    return nullptr;
}

} // namespace

std::vector<std::string_view> SplitPageLines(std::string_view body) {
    body = body.substr(0, body.find('\0'));
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < body.size()) {
        const std::size_t end = std::min(body.find_first_of("\r\n", start), body.size());
        lines.push_back(body.substr(start, end - start));
        if (end == body.size()) {
            break;
        }
        start = end + 1;
        if (body[end] == '\r' && start < body.size() && body[start] == '\n') {
            ++start; // CR LF is one break
        }
    }
    return lines;
}

PageInfo ReadUpdatePage(std::string_view body, const TagInfo& tags) {
    PageInfo page;
    for (const std::string_view line : SplitPageLines(body)) {
        const std::size_t marker = line.find(kNameMarker);
        if (marker == std::string_view::npos) {
            continue;
        }
        const std::string_view name = quotedText(line, marker + kNameSkip);
        if (name.empty()) {
            continue;
        }
        std::string* value = valueFor(name, tags, page);
        if (value == nullptr) {
            continue;
        }
        // A tag line without CONTENT= gives an empty value.
        const std::size_t content = AsciiFindIgnoringCase(line, kContentMarker);
        *value = content == std::string_view::npos
                     ? std::string{}
                     : std::string(quotedText(line, content + kContentSkip));
    }
    return page;
}

} // namespace lumadesk
