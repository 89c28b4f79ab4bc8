#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace lumadesk {

// A fetch refuses to take the last few MiB of its folder's file system: an endless reply must
// not leave the disk full for everything else (the panel's own settings, the system's logs).
// 4 MiB is about one colour A4 scan, nothing on any disk the panel runs from.
inline constexpr std::uint64_t kFreeSpaceReserve = 4 * 1024 * 1024;

// A file reply being received. The bytes go into "<name>.part" beside the target, and only a
// complete reply replaces the target, so a cut transfer never destroys a good image nor leaves
// a cut one under its name.
//
// One writer per name: the .part file is held under an exclusive advisory lock (flock) while it
// is written, so a second fetch of the same name, from this process or another, fails at once
// with "Cannot create file" instead of taking the first one's file away. A .part that nobody
// holds is a leftover and is replaced; a link or special file at that name is never followed.
//
// A commit is durable: the data reaches the disk before the rename and the rename before the
// commit returns. A write that fails (a full disk, the free-space reserve, an I/O error)
// removes the .part, since its bytes are not what was received; after a reset or a stall the
// .part keeps every byte received, unless it received nothing: an empty .part goes.
//
// Leftovers are bounded: when a fetch starts writing, the .part files of earlier fetches in
// the folder beyond the newest kKeptLeftovers go (never one that a live writer holds).
class PartFile {
public:
    static constexpr std::size_t kKeptLeftovers = 2;

    explicit PartFile(std::filesystem::path target,
                      std::uint64_t freeSpaceReserve = kFreeSpaceReserve);
    ~PartFile();
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    // "<name>.part" beside target; for a name too long to take the suffix, a shorter name made
    // from a hash of it, so that both writers of one name still meet on the same file.
    static std::filesystem::path partPathFor(const std::filesystem::path& target);

    void write(const char* data, std::size_t size);
    // Writes out and closes; the .part file keeps every byte written. Safe to call twice.
    void close();
    // Writes out, flushes to the disk, renames the .part file over the target and flushes the
    // folder.
    void commit();

    const std::filesystem::path& partPath() const { return m_partPath; }

private:
    void acquire();
    void flushBuffer();
    void writeOut(const char* data, std::size_t size);
    [[noreturn]] void failWriting(int error);
    void closeDescriptor();

    std::filesystem::path m_target;
    std::filesystem::path m_partPath;
    std::uint64_t m_freeSpaceReserve;
    std::vector<char> m_buffer;
    std::size_t m_buffered = 0;
    int m_descriptor = -1;
};

} // namespace lumadesk
