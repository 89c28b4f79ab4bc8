#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumadesk::demo {

// True for the extensions the panel's preview reads, in any letter case, without the dot.
bool IsImageExtension(std::string_view extension);

// The served folder: which of its files are images a client may list and fetch.
// A file is served only if its canonical path lies inside the folder, so a link
// can never lead a client out of it.
class ImageFolder {
public:
    // Throws std::filesystem::filesystem_error when the folder does not exist.
    explicit ImageFolder(const std::filesystem::path& folder);

    const std::filesystem::path& path() const { return m_folder; }

    // The served names, oldest first (modification time, then name).
    std::vector<std::string> List() const;

    // The canonical path of a served name, or nothing for any name List() would not give.
    std::optional<std::filesystem::path> Resolve(std::string_view name) const;

private:
    struct ServedFile {
        std::string name;
        std::filesystem::path canonical;
        std::filesystem::file_time_type modified;
    };

    std::optional<ServedFile> servedFile(const std::filesystem::path& entry) const;

    std::filesystem::path m_folder;
};

} // namespace lumadesk::demo
