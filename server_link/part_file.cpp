#include "server_link/part_file.h"

#include "base/failure.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <string>
#include <system_error>
#include <tuple>
#include <vector>

namespace lumadesk {

namespace {

// Large enough that 1024-byte pieces from the socket cost no system call each, and that the
// free-space check runs once per quarter MiB only.
constexpr std::size_t kWriteBufferSize = 256 * 1024;

// Creating the .part file races only with other writers of the same name; each round either
// owns the file, finds it held, or sees the name change under it and looks again.
constexpr int kCreateAttempts = 16;

constexpr std::string_view kPartSuffix = ".part";

Failure fileFailure(const char* what, const std::filesystem::path& path, int error) {
    return Failure(std::string(what) + " \"" + path.string() + "\". " +
                   std::generic_category().message(error));
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// FNV-1a: stable across runs and builds, which std::hash does not promise.
std::uint64_t stableHash(std::string_view text) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : text) {
        hash = (hash ^ c) * 1099511628211ull;
    }
    return hash;
}

// Removes the .part files of earlier fetches beyond the newest kKeptLeftovers, except current
// and any that a live writer holds. Only regular files directly in the folder are looked at,
// and one is removed only while this process holds its lock and the name still leads to it.
void removeOldLeftovers(const std::filesystem::path& current) {
    struct Leftover {
        std::filesystem::file_time_type modified;
        std::filesystem::path path;
    };
    std::vector<Leftover> leftovers;
    std::error_code error;
    const auto folder =
        current.parent_path().empty() ? std::filesystem::path(".") : current.parent_path();
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        std::error_code ignored;
        if (it->path().filename().string().ends_with(kPartSuffix) &&
            it->path().filename() != current.filename() && !it->is_symlink(ignored) &&
            it->is_regular_file(ignored)) {
            leftovers.push_back({it->last_write_time(ignored), it->path()});
        }
    }
    if (leftovers.size() <= PartFile::kKeptLeftovers) {
        return;
    }
    std::ranges::sort(leftovers, [](const Leftover& a, const Leftover& b) {
        return std::tie(a.modified, a.path) > std::tie(b.modified, b.path);
    });
    for (std::size_t i = PartFile::kKeptLeftovers; i < leftovers.size(); ++i) {
        const char* path = leftovers[i].path.c_str();
        const int descriptor =
            ::open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (descriptor < 0) {
            continue;
        }
        struct stat held {};
        struct stat named {};
        if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0 && ::fstat(descriptor, &held) == 0 &&
            ::lstat(path, &named) == 0 && sameFile(held, named) && S_ISREG(held.st_mode)) {
            ::unlink(path);
        }
        ::close(descriptor);
    }
}

} // namespace

std::filesystem::path PartFile::partPathFor(const std::filesystem::path& target) {
    const std::string name = target.filename().string();
    if (name.size() + kPartSuffix.size() <= NAME_MAX) {
        auto part = target;
        part += kPartSuffix;
        return part;
    }
    std::array<char, 17> hex{};
    std::snprintf(hex.data(), hex.size(), "%016llx",
                  static_cast<unsigned long long>(stableHash(name)));
    return target.parent_path() /
           ("lumadesk-" + std::string(hex.data()) + std::string(kPartSuffix));
}

PartFile::PartFile(std::filesystem::path target, std::uint64_t freeSpaceReserve)
    : m_target(std::move(target)), m_partPath(partPathFor(m_target)),
      m_freeSpaceReserve(freeSpaceReserve) {
    acquire();
    m_buffer.resize(kWriteBufferSize);
}

PartFile::~PartFile() {
    closeDescriptor();
}

// Owning the .part file means holding its lock while the name still leads to it. A fresh file
// is made with an exclusive create, which never follows a link; one already there is removed
// only by whoever holds its lock, so a live writer's file is never taken away.
void PartFile::acquire() {
    const char* path = m_partPath.c_str();
    const auto refuse = [this](int error) {
        return fileFailure("Cannot create file", m_target, error);
    };
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        int descriptor = ::open(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (descriptor < 0 && errno != EEXIST) {
            throw refuse(errno);
        }
        const bool created = descriptor >= 0;
        if (!created) {
            struct stat named {};
            if (::lstat(path, &named) != 0) {
                continue; // gone meanwhile
            }
            if (!S_ISREG(named.st_mode)) {
                // A link or special file planted at the name: removed, never opened.
                if (::unlink(path) != 0 && errno != ENOENT) {
                    throw refuse(errno);
                }
                continue;
            }
            descriptor = ::open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            if (descriptor < 0) {
                if (errno == ENOENT || errno == ELOOP) {
                    continue;
                }
                throw refuse(errno);
            }
        }
        if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(descriptor);
            // Another fetch of this name is writing it.
            throw refuse(error);
        }
        struct stat held {};
        struct stat named {};
        const bool stillNamed =
            ::fstat(descriptor, &held) == 0 && ::lstat(path, &named) == 0 && sameFile(held, named);
        if (created && stillNamed) {
            m_descriptor = descriptor;
            removeOldLeftovers(m_partPath);
            return;
        }
        if (stillNamed) {
            // A leftover nobody writes: a fresh file takes its place, as the old copy of a
            // reset transfer is replaced by the next fetch.
            ::unlink(path);
        }
        ::close(descriptor);
    }
    throw refuse(EEXIST);
}

void PartFile::write(const char* data, std::size_t size) {
    while (size > 0) {
        if (m_buffered == m_buffer.size()) {
            flushBuffer();
        }
        const std::size_t taken = std::min(size, m_buffer.size() - m_buffered);
        std::copy_n(data, taken, m_buffer.data() + m_buffered);
        m_buffered += taken;
        data += taken;
        size -= taken;
    }
}

void PartFile::flushBuffer() {
    if (m_buffered == 0) {
        return;
    }
    struct statvfs space {};
    if (::fstatvfs(m_descriptor, &space) == 0) {
        const std::uint64_t available =
            static_cast<std::uint64_t>(space.f_bavail) * static_cast<std::uint64_t>(space.f_frsize);
        if (available < m_buffered + m_freeSpaceReserve) {
            failWriting(ENOSPC);
        }
    }
    writeOut(m_buffer.data(), m_buffered);
    m_buffered = 0;
}

void PartFile::writeOut(const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(m_descriptor, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            failWriting(errno);
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

// The .part no longer holds what was received, and on a full disk it would keep every later
// fetch from succeeding too: it goes, while this writer still holds it.
void PartFile::failWriting(int error) {
    ::unlink(m_partPath.c_str());
    closeDescriptor();
    throw fileFailure("Cannot write file", m_partPath, error);
}

void PartFile::close() {
    if (m_descriptor < 0) {
        return;
    }
    flushBuffer();
    // A refused or failed request received nothing; an empty .part would only pile up.
    struct stat held {};
    if (::fstat(m_descriptor, &held) == 0 && held.st_size == 0) {
        ::unlink(m_partPath.c_str());
    }
    closeDescriptor();
}

void PartFile::commit() {
    flushBuffer();
    if (::fdatasync(m_descriptor) != 0) {
        failWriting(errno);
    }
    std::error_code error;
    std::filesystem::rename(m_partPath, m_target, error);
    if (error) {
        closeDescriptor();
        throw fileFailure("Cannot create file", m_target, error.value());
    }
    // The lock is held until the name is in place, so no second writer sees a half-done rename.
    closeDescriptor();
    const int folder = ::open(m_target.parent_path().empty() ? "." : m_target.parent_path().c_str(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int folderError = folder < 0 ? errno : (::fsync(folder) == 0 ? 0 : errno);
    if (folder >= 0) {
        ::close(folder);
    }
    if (folderError != 0) {
        throw fileFailure("Cannot write file", m_target, folderError);
    }
}

void PartFile::closeDescriptor() {
    if (m_descriptor >= 0) {
        ::close(m_descriptor);
        m_descriptor = -1;
    }
}

} // namespace lumadesk
