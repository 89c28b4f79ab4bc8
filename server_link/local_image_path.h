#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace lumadesk {

// The companion whose version the update check reads from the program's folder.
inline constexpr std::string_view kCompanionExecutableName = "zadeduzezuvar.exe";

// The text after the last "\", "/" or ":" of an entry (the whole entry when it has none).
std::string BareFileName(std::string_view entry);

// Whether a fetch may store a file under this bare name (as listed, in wire bytes). Not "", "."
// or ".."; no control character (a zero byte would cut the name short in every file call);
// and, letter case ignored, none of the names the installation puts beside the panel, the
// companion and what the programs read from their folder at start (qt6.conf, qt.conf), nor one
// whose ".part" file would be such a name.
bool IsUsableLocalName(std::string_view bareName);

// Where a fetched entry is stored: its bare file name, as text, directly inside programFolder.
// Throws Failure for an entry without a usable local name, before anything is sent.
std::filesystem::path LocalImagePath(const std::filesystem::path& programFolder,
                                     std::string_view entry);

} // namespace lumadesk
