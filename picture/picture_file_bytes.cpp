/*
 * Gives a picture file's contents as one read-only block described by m_data and m_size. On Unix,
 * Open checks the type on the descriptor it has already opened, then maps the file, and the
 * destructor unmaps it; elsewhere the whole file is read into m_owned, which frees itself. Both
 * variants report a file they cannot open as a Failure with the system's reason.
 */
#include "picture/picture_file_bytes.h"

#include "base/failure.h"

#include <cerrno>
#include <cstring>
#include <limits>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <QFile>
#include <QFileInfo>
#endif

namespace lumadesk {
namespace {

Failure CannotOpen(const std::string& path, int error) {
    return Failure("Cannot open file \"" + path + "\". " + std::strerror(error));
}

#if defined(Q_OS_UNIX)
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    // A copy would close the same descriptor twice.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};
#endif

} // namespace

#if defined(Q_OS_UNIX)

std::shared_ptr<const PictureFileBytes> PictureFileBytes::Open(const std::string& path) {
    // Non-blocking, so opening a FIFO returns at once and is then refused by its type.
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0) {
        throw CannotOpen(path, errno);
    }
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) {
        throw CannotOpen(path, errno);
    }
    // Opening a folder read-only succeeds, so no failed call has set errno; the error code is
    // supplied by hand, as for the other file types below.
    if (S_ISDIR(status.st_mode)) {
        throw CannotOpen(path, EISDIR);
    }
    if (!S_ISREG(status.st_mode)) {
        throw CannotOpen(path, ENXIO);
    }
    std::shared_ptr<PictureFileBytes> bytes(new PictureFileBytes());
    // mmap refuses a length of 0, so an empty file keeps m_data null, and the destructor then
    // unmaps nothing.
    if (status.st_size == 0) {
        return bytes;
    }
    if (static_cast<unsigned long long>(status.st_size) >
        static_cast<unsigned long long>(std::numeric_limits<qsizetype>::max())) {
        throw CannotOpen(path, EFBIG);
    }
    void* mapped = ::mmap(nullptr, static_cast<std::size_t>(status.st_size), PROT_READ, MAP_PRIVATE,
                          file.get(), 0);
    if (mapped == MAP_FAILED) {
        throw CannotOpen(path, errno);
    }
    // Set only once the mapping exists, so a throw above leaves the destructor nothing to unmap.
    // The mapping outlasts the descriptor, which closes on return.
    bytes->m_data = static_cast<const char*>(mapped);
    bytes->m_size = static_cast<qsizetype>(status.st_size);
    return bytes;
}

PictureFileBytes::~PictureFileBytes() {
    if (m_data && m_owned.isNull()) {
        ::munmap(const_cast<char*>(m_data), static_cast<std::size_t>(m_size));
    }
}

#else

std::shared_ptr<const PictureFileBytes> PictureFileBytes::Open(const std::string& path) {
    const QString name = QString::fromStdString(path);
    if (QFileInfo(name).isDir()) {
        throw CannotOpen(path, EISDIR);
    }
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) {
        throw Failure("Cannot open file \"" + path + "\". " + file.errorString().toStdString());
    }
    std::shared_ptr<PictureFileBytes> bytes(new PictureFileBytes());
    bytes->m_owned = file.readAll();
    // Points into m_owned's buffer, so m_owned must not change after this.
    bytes->m_data = bytes->m_owned.constData();
    bytes->m_size = bytes->m_owned.size();
    return bytes;
}

PictureFileBytes::~PictureFileBytes() = default;

#endif

} // namespace lumadesk
