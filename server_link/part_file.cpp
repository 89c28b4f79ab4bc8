#include "server_link/part_file.h"

#include "base/failure.h"

#include <cerrno>
#include <string>
#include <system_error>

namespace lumadesk {

namespace {

// Large enough that 1024-byte pieces from the socket cost no system call each.
constexpr std::size_t kWriteBufferSize = 256 * 1024;

Failure fileFailure(const char* what, const std::filesystem::path& path, int error) {
    return Failure(std::string(what) + " \"" + path.string() + "\". " +
                   std::generic_category().message(error));
}

} // namespace

std::filesystem::path PartFile::partPathFor(const std::filesystem::path& target) {
    auto part = target;
    part += ".part";
    return part;
}

PartFile::PartFile(std::filesystem::path target)
    : m_target(std::move(target)), m_partPath(partPathFor(m_target)) {
    std::error_code ignored;
    std::filesystem::remove(m_partPath, ignored);
    // "x": exclusive creation, which also refuses to follow a link planted at that name.
    m_file = std::fopen(m_partPath.c_str(), "wbx");
    if (m_file == nullptr) {
        throw fileFailure("Cannot create file", m_partPath, errno);
    }
    m_buffer = std::make_unique_for_overwrite<char[]>(kWriteBufferSize);
    std::setvbuf(m_file, m_buffer.get(), _IOFBF, kWriteBufferSize);
}

PartFile::~PartFile() {
    if (m_file != nullptr) {
        std::fclose(m_file);
    }
}

void PartFile::write(const char* data, std::size_t size) {
    if (std::fwrite(data, 1, size, m_file) != size) {
        throw fileFailure("Cannot write file", m_partPath, errno);
    }
}

void PartFile::close() {
    if (m_file == nullptr) {
        return;
    }
    const bool flushed = std::fflush(m_file) == 0;
    const int flushError = errno;
    const bool closed = std::fclose(m_file) == 0;
    const int closeError = errno;
    m_file = nullptr;
    if (!flushed || !closed) {
        throw fileFailure("Cannot write file", m_partPath, flushed ? closeError : flushError);
    }
}

void PartFile::commit() {
    close();
    std::error_code error;
    std::filesystem::rename(m_partPath, m_target, error);
    if (error) {
        throw fileFailure("Cannot create file", m_target, error.value());
    }
}

} // namespace lumadesk
