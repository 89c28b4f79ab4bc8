#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lumadesk {

// The names of the META tags looked for in the update page.
struct TagInfo {
    std::string ProductName = "mxProduct";
    std::string ClientFileName = "mxClientSideName";
    std::string Version = "mxVersion";
    std::string Author = "mxAuthor";
    std::string Email = "mxEmail";
    std::string Download = "mxDownload";
    std::string Redirection = "mxRedirection";
    std::string RunParameters = "mxRunParameters";
};

// The values read from the last update page; readable by the event handlers after a check.
struct PageInfo {
    std::string ProductName;
    std::string ClientFileName;
    std::string Version;
    std::string Author;
    std::string Email;
    std::string Download;
    std::string Redirection;
    std::string RunParameters;
};

// The body cut into lines at CR, LF and CR LF; a NUL byte ends the text.
std::vector<std::string_view> SplitPageLines(std::string_view body);

// The eight values that the page's META lines give, all others empty. A tag that stands on
// several lines keeps the last value.
PageInfo ReadUpdatePage(std::string_view body, const TagInfo& tags);

} // namespace lumadesk
