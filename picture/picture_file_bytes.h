#pragma once

#include <QByteArray>
#include <memory>
#include <string>

namespace lumadesk {

// A picture file's bytes, mapped instead of read: a decoder reads only the pages it looks
// at, so a file far larger than its picture costs nothing before its header is checked,
// and the bytes are held once however long a picture keeps them (a JPEG image does).
class PictureFileBytes {
public:
    // Opens only regular files; a FIFO, device or folder fails like a file that cannot be
    // opened, without blocking. Throws Failure "Cannot open file "%s". %s".
    static std::shared_ptr<const PictureFileBytes> Open(const std::string& path);

    ~PictureFileBytes();
    PictureFileBytes(const PictureFileBytes&) = delete;
    PictureFileBytes& operator=(const PictureFileBytes&) = delete;

    // A view on the mapping, valid while this object lives.
    QByteArray bytes() const { return QByteArray::fromRawData(m_data, m_size); }

private:
    PictureFileBytes() = default;

    const char* m_data = nullptr;
    qsizetype m_size = 0;
    QByteArray m_owned; // where the platform maps nothing
};

} // namespace lumadesk
