#include "image_folder.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <tuple>

namespace fs = std::filesystem;

namespace lumadesk::demo {

namespace {

std::string lowered(std::string_view text) {
    std::string result(text);
    std::ranges::transform(result, result.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

// The list is one comma-separated line that the panel trims at both ends, so names with
// commas, control bytes or blanks at their ends would not come back intact.
bool travelsInTheList(std::string_view name) {
    if (name.empty() || name.front() == ' ' || name.back() == ' ') {
        return false;
    }
    return std::ranges::none_of(name, [](unsigned char c) { return c < 32 || c == ','; });
}

bool isInside(const fs::path& candidate, const fs::path& folder) {
    const auto [folderEnd, candidateAt] = std::ranges::mismatch(folder, candidate);
    return folderEnd == folder.end() && candidateAt != candidate.end();
}

} // namespace

bool IsImageExtension(std::string_view extension) {
    static constexpr std::array<std::string_view, 8> kExtensions = {"bmp", "ico",  "wmf", "emf",
                                                                    "jpg", "jpeg", "gif", "ani"};
    return std::ranges::find(kExtensions, lowered(extension)) != kExtensions.end();
}

ImageFolder::ImageFolder(const fs::path& folder) : m_folder(fs::canonical(folder)) {
    if (!fs::is_directory(m_folder)) {
        throw fs::filesystem_error("not a folder", folder,
                                   std::make_error_code(std::errc::not_a_directory));
    }
}

std::optional<ImageFolder::ServedFile> ImageFolder::servedFile(const fs::path& entry) const {
    const std::string name = entry.filename().string();
    if (name.starts_with('.') || !travelsInTheList(name) || name.find('\\') != std::string::npos) {
        return std::nullopt;
    }
    const std::string extension = entry.extension().string();
    if (extension.size() < 2 || !IsImageExtension(std::string_view(extension).substr(1))) {
        return std::nullopt;
    }
    std::error_code error;
    fs::path canonical = fs::canonical(entry, error);
    if (error || !isInside(canonical, m_folder) || !fs::is_regular_file(canonical, error)) {
        return std::nullopt;
    }
    const auto modified = fs::last_write_time(canonical, error);
    if (error) {
        return std::nullopt;
    }
    return ServedFile{name, std::move(canonical), modified};
}

std::vector<std::string> ImageFolder::List() const {
    std::vector<ServedFile> files;
    std::error_code error;
    for (fs::directory_iterator it(m_folder, error), end; !error && it != end;
         it.increment(error)) {
        if (auto file = servedFile(it->path())) {
            files.push_back(std::move(*file));
        }
    }
    std::ranges::sort(files, {},
                      [](const ServedFile& file) { return std::tie(file.modified, file.name); });
    std::vector<std::string> names;
    names.reserve(files.size());
    for (auto& file : files) {
        names.push_back(std::move(file.name));
    }
    return names;
}

std::optional<fs::path> ImageFolder::Resolve(std::string_view name) const {
    if (name.empty() || name == "." || name == ".." ||
        name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos) {
        return std::nullopt;
    }
    if (auto file = servedFile(m_folder / fs::path(std::string(name)))) {
        return std::move(file->canonical);
    }
    return std::nullopt;
}

} // namespace lumadesk::demo
