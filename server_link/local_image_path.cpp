#include "server_link/local_image_path.h"
#include "base/ascii_case.h"

#include "base/failure.h"
#include "server_link/installed_names.h"
#include "server_link/part_file.h"
#include "server_link/wire_text.h"

#include <algorithm>

namespace lumadesk {

namespace {

bool isProtected(std::string_view name) {
    const auto matches = [name](std::string_view protectedName) {
        return AsciiEqualsIgnoringCase(name, protectedName);
    };
    const auto installed = InstalledNames();
    return std::any_of(installed.begin(), installed.end(), matches) ||
           matches(kCompanionExecutableName) || matches(kQtConfigurationName);
}

bool holdsControlCharacter(std::string_view name) {
    return std::any_of(name.begin(), name.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

} // namespace

std::string BareFileName(std::string_view entry) {
    const auto separator = entry.find_last_of("\\/:");
    return std::string(separator == std::string_view::npos ? entry : entry.substr(separator + 1));
}

bool IsUsableLocalName(std::string_view bareName) {
    if (bareName.empty() || bareName == "." || bareName == ".." ||
        holdsControlCharacter(bareName)) {
        return false;
    }
    const std::string partName = PartFile::partPathFor(std::string(bareName)).string();
    return !isProtected(bareName) && !isProtected(partName);
}

std::filesystem::path LocalImagePath(const std::filesystem::path& programFolder,
                                     std::string_view entry) {
    const std::string bare = BareFileName(entry);
    if (!IsUsableLocalName(bare)) {
        // The entry as text with its control characters made visible: a zero byte would cut
        // the message short, and an escape sequence would act on a terminal.
        throw Failure("\"" + VisibleText(DecodeWireText(entry)) +
                      "\" non è un nome di file valido: impossibile salvare l'immagine.");
    }
    // Files on this system are named in UTF-8, so the stored file carries the name as the
    // operator reads it in the list.
    return programFolder / DecodeWireText(bare);
}

} // namespace lumadesk
