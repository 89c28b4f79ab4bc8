/*
 * Bounds the disk space scans take, through two independent functions. One measures free space and
 * throws when too little is left. The other gathers the scans whose JPEG comment carries the given
 * mark, sorts them by age and deletes the oldest beyond the number to keep.
 */
#include "scan_folder_bounds.h"

#include "base/failure.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

namespace fs = std::filesystem;

namespace lumadesk::demo {

namespace {

// The comment segment (FF FE, length) that the scanners write right after the JPEG's start.
bool carriesMark(const fs::path& path, std::string_view mark) {
    std::ifstream file(path, std::ios::binary);
    std::string head(256, '\0');
    file.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(file.gcount()));
    const auto comment = head.find("\xFF\xFE");
    // With the comment right after the start, FF D8 is at 0, FF FE at 2 and the length at 4, so
    // the mark is compared from offset 6.
    return head.starts_with("\xFF\xD8") && comment != std::string::npos &&
           std::string_view(head).substr(comment + 4).starts_with(mark);
}

} // namespace

void RequireScanRoom(const fs::path& folder, std::uint64_t reserve) {
    struct statvfs space {};
    if (::statvfs(folder.c_str(), &space) != 0) {
        return; // the write itself will say what is wrong
    }
    // f_bavail counts the blocks open to unprivileged users, in units of f_frsize: 1000 blocks of
    // 4096 give 4096000 bytes.
    const std::uint64_t available =
        static_cast<std::uint64_t>(space.f_bavail) * static_cast<std::uint64_t>(space.f_frsize);
    if (available < reserve) {
        throw Failure("spazio su disco insufficiente per salvare la scansione");
    }
}

void KeepNewestScans(const fs::path& folder, std::string_view mark, std::size_t kept) {
    struct Scan {
        fs::file_time_type modified;
        fs::path path;
    };
    std::vector<Scan> scans;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        std::error_code ignored;
        // is_regular_file follows links, hence the separate symlink test. The file is opened last,
        // only when its name fits.
        if (name.starts_with("scan_") && name.ends_with(".jpg") && !it->is_symlink(ignored) &&
            it->is_regular_file(ignored) && carriesMark(it->path(), mark)) {
            scans.push_back({it->last_write_time(ignored), it->path()});
        }
    }
    if (scans.size() <= kept) {
        return;
    }
    std::ranges::sort(scans, [](const Scan& a, const Scan& b) {
        return std::tie(a.modified, a.path) < std::tie(b.modified, b.path);
    });
    // Oldest first: with 5 scans and kept 3, i takes 0 and 1.
    for (std::size_t i = 0; i + kept < scans.size(); ++i) {
        std::error_code ignored;
        fs::remove(scans[i].path, ignored);
    }
}

} // namespace lumadesk::demo
