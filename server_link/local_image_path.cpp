#include "server_link/local_image_path.h"
#include "base/ascii_case.h"

#include "base/failure.h"
#include "server_link/installed_names.h"
#include "server_link/part_file.h"
#include "server_link/read_at_start_names.h"
#include "server_link/wire_text.h"

#include <algorithm>
#include <climits>

namespace lumadesk {

namespace {

// UTF-8 spells every C1 control (U+0080 to U+009F) as 0xC2 and a second byte 0x80 to 0x9F.
bool holdsC1Control(const std::string& utf8) {
    for (auto at = utf8.find('\xC2'); at != std::string::npos && at + 1 < utf8.size();
         at = utf8.find('\xC2', at + 1)) {
        if (static_cast<unsigned char>(utf8[at + 1]) <= 0x9F) {
            return true;
        }
    }
    return false;
}

bool isProtected(std::string_view name) {
    const auto matches = [name](std::string_view protectedName) {
        return AsciiEqualsIgnoringCase(name, protectedName);
    };
    const auto installed = InstalledNames();
    const auto readAtStart = ReadAtStartNames();
    return std::any_of(installed.begin(), installed.end(), matches) ||
           std::any_of(readAtStart.begin(), readAtStart.end(), matches) ||
           matches(kCompanionExecutableName);
}

// The name is in wire bytes: the C0 controls and DEL are single bytes, and the five bytes that
// Windows-1252 leaves undefined decode to the C1 controls of the same number, which a file name
// must not carry either (a terminal listing the folder would act on them).
bool holdsControlCharacter(std::string_view name) {
    return std::any_of(name.begin(), name.end(),
                       [](char c) {
                           const auto byte = static_cast<unsigned char>(c);
                           return byte < 0x20 || byte == 0x7F;
                       }) ||
           holdsC1Control(DecodeWireText(name));
}

// The entry as text with its control characters made visible: a zero byte would cut the
// message short, and an escape sequence would act on a terminal.
Failure invalidName(std::string_view entry) {
    return Failure("\"" + VisibleText(DecodeWireText(entry)) +
                   "\" non è un nome di file valido: impossibile salvare l'immagine.");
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
        throw invalidName(entry);
    }
    // Files on this system are named in UTF-8, so the stored file carries the name as the
    // operator reads it in the list. Decoding may lengthen it (a byte from 0x80 up takes two or
    // three): a name the file system would refuse is refused here, before anything is received.
    const std::string local = DecodeWireText(bare);
    if (local.size() > NAME_MAX) {
        throw invalidName(entry);
    }
    return programFolder / local;
}

} // namespace lumadesk
