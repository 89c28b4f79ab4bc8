#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace lumadesk {

// The name the panel runs under and the companion whose version the update check reads: a
// server must never be able to make a fetch overwrite either of them.
inline constexpr std::string_view kPanelExecutableName = "lumadesk";
inline constexpr std::string_view kCompanionExecutableName = "zadeduzezuvar.exe";

// The text after the last "\", "/" or ":" of an entry (the whole entry when it has none).
std::string BareFileName(std::string_view entry);

// Where a fetched entry is stored: its bare file name directly inside programFolder. Throws
// Failure for an entry that gives no usable file name ("", ".", "..", or one of the
// executables above), before anything is sent.
std::filesystem::path LocalImagePath(const std::filesystem::path& programFolder,
                                     std::string_view entry);

} // namespace lumadesk
