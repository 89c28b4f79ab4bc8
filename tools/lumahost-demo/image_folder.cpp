/*
 * Decides which files of one folder are served, then lists or opens them. The constructor resolves
 * the path and keeps the directory open; List and Open check files relative to that descriptor.
 * Both go through isServedName first, so a change to the name rule affects listing and fetching
 * alike.
 */
#include "image_folder.h"
#include "base/ascii_case.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <stdexcept>
#include <system_error>
#include <tuple>
#include <utility>

namespace fs = std::filesystem;

namespace lumadesk::demo {

namespace {

// The list is one comma-separated line, so names with commas or control bytes would not come
// back intact. Blanks at a name's ends do (ListLine keeps them off the line's ends).
bool travelsInTheList(std::string_view name) {
    // The byte is taken as unsigned because a signed char would make bytes from 128 up negative,
    // and c < 32 would then refuse accented names.
    return !name.empty() && std::ranges::none_of(name, [](unsigned char c) {
        return c < 32 || c == 127 || c == ',';
    });
}

bool isServedName(std::string_view name) {
    if (name.starts_with('.') || !travelsInTheList(name) ||
        name.find_first_of("/\\") != std::string_view::npos) {
        return false;
    }
    // Only the part after the last dot counts: "a.png.jpg" is judged by "jpg", and "scan." is
    // refused because nothing follows its dot.
    const auto dot = name.rfind('.');
    return dot != std::string_view::npos && dot + 1 < name.size() &&
           IsImageExtension(name.substr(dot + 1));
}

} // namespace

bool IsImageExtension(std::string_view extension) {
    static constexpr std::array<std::string_view, 8> kExtensions = {"bmp", "ico",  "wmf", "emf",
                                                                    "jpg", "jpeg", "gif", "ani"};
    return std::ranges::find(kExtensions, AsciiLowered(extension)) != kExtensions.end();
}

// The source is left at -1, the empty value, so that only one object closes the descriptor.
UniqueDescriptor::UniqueDescriptor(UniqueDescriptor&& other) noexcept
    : m_descriptor(std::exchange(other.m_descriptor, -1)) {}

UniqueDescriptor& UniqueDescriptor::operator=(UniqueDescriptor&& other) noexcept {
    // Without this test a self-move would close the descriptor and then keep its dead number.
    if (this != &other) {
        if (m_descriptor >= 0) {
            ::close(m_descriptor);
        }
        m_descriptor = std::exchange(other.m_descriptor, -1);
    }
    return *this;
}

UniqueDescriptor::~UniqueDescriptor() {
    if (m_descriptor >= 0) {
        ::close(m_descriptor);
    }
}

namespace {

std::runtime_error folderFailure(const fs::path& folder, int error) {
    return std::runtime_error("cannot serve the folder \"" + folder.string() +
                              "\": " + std::generic_category().message(error));
}

} // namespace

ImageFolder::ImageFolder(const fs::path& folder) {
    std::error_code error;
    m_folder = fs::canonical(folder, error);
    if (error) {
        throw folderFailure(folder, error.value());
    }
    m_directory = UniqueDescriptor(::open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!m_directory) {
        // errno still comes from open: m_directory was empty and the temporary holds -1, so no
        // close has run in between.
        throw folderFailure(folder, errno);
    }
}

std::vector<std::string> ImageFolder::List() const {
    struct Entry {
        std::string name;
        std::tuple<time_t, long> modified;
    };
    std::vector<Entry> entries;
    std::error_code error;
    // A read error ends the loop without throwing, and the names gathered so far are returned.
    for (fs::directory_iterator it(m_folder, error), end; !error && it != end;
         it.increment(error)) {
        std::string name = it->path().filename().string();
        struct stat status {};
        // A file deleted since the directory was read fails fstatat and is skipped. With
        // AT_SYMLINK_NOFOLLOW a link reports itself, not its target, and so is not a regular file.
        if (!isServedName(name) ||
            ::fstatat(m_directory.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(status.st_mode)) {
            continue;
        }
        entries.push_back({std::move(name), {status.st_mtim.tv_sec, status.st_mtim.tv_nsec}});
    }
    // Newest first: the scan just made is the first entry.
    std::ranges::sort(entries, [](const Entry& a, const Entry& b) {
        // The swapped operands sort times downwards and names upwards: of two files with the same
        // time, "a.jpg" comes before "b.jpg".
        return std::tie(b.modified, a.name) < std::tie(a.modified, b.name);
    });
    std::vector<std::string> names;
    names.reserve(entries.size());
    for (auto& entry : entries) {
        names.push_back(std::move(entry.name));
    }
    return names;
}

std::optional<OpenedImage> ImageFolder::Open(std::string_view name) const {
    // openat stops reading at the first NUL, so a name holding one would open another file than
    // the one checked.
    if (!isServedName(name) || name.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    const std::string bare(name);
    // O_NOFOLLOW refuses a link; O_NONBLOCK keeps a FIFO from holding the thread.
    UniqueDescriptor descriptor(
        ::openat(m_directory.get(), bare.c_str(),
                 O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat status {};
    // Type and size are read from the open descriptor, so they belong to the file that will be
    // read even if its name is replaced meanwhile.
    if (!descriptor || ::fstat(descriptor.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    return OpenedImage{std::move(descriptor), static_cast<std::uint64_t>(status.st_size)};
}

} // namespace lumadesk::demo
