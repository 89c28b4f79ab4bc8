#include "server_link/local_image_path.h"

#include "base/failure.h"

#include <algorithm>
#include <cctype>

namespace lumadesk {

namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

std::string BareFileName(std::string_view entry) {
    const auto separator = entry.find_last_of("\\/:");
    return std::string(separator == std::string_view::npos ? entry : entry.substr(separator + 1));
}

std::filesystem::path LocalImagePath(const std::filesystem::path& programFolder,
                                     std::string_view entry) {
    const std::string bare = BareFileName(entry);
    const bool unusable = bare.empty() || bare == "." || bare == ".." ||
                          equalsIgnoringCase(bare, kPanelExecutableName) ||
                          equalsIgnoringCase(bare, kCompanionExecutableName);
    if (unusable) {
        throw Failure("\"" + std::string(entry) +
                      "\" non è un nome di file valido: impossibile salvare l'immagine.");
    }
    return programFolder / bare;
}

} // namespace lumadesk
