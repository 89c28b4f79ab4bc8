#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace lumadesk {

// A file reply being received. The bytes go into "<name>.part" beside the target, and only a
// complete reply replaces the target, so a cut transfer never destroys a good image nor leaves
// a cut one under its name. The .part file is created afresh and never through a link.
class PartFile {
public:
    explicit PartFile(std::filesystem::path target);
    ~PartFile();
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    static std::filesystem::path partPathFor(const std::filesystem::path& target);

    void write(const char* data, std::size_t size);
    // Flushes and closes; the .part file keeps every byte written. Safe to call twice.
    void close();
    // Closes, then renames the .part file over the target.
    void commit();

    const std::filesystem::path& partPath() const { return m_partPath; }

private:
    std::filesystem::path m_target;
    std::filesystem::path m_partPath;
    // Declared before the FILE so that it outlives it: glibc ignores a size given without a buffer.
    std::unique_ptr<char[]> m_buffer;
    std::FILE* m_file = nullptr;
};

} // namespace lumadesk
