/*
 * Turns a path into a Picture, choosing the decoder by the file's extension alone and not by its
 * content. The extension is mapped to a kind first, so an unknown one is refused before the file
 * is opened. Otherwise the whole file is read into memory and handed to the decoder for that kind.
 */
#include "app/picture/picture_file.h"

#include "app/picture/picture.h"
#include "base/failure.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

namespace lumadesk {
namespace {

std::string Lowered(std::string text) {
    // The unsigned char parameter matters: std::tolower is undefined for the negative values a
    // plain char may hold.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

Failure CannotOpen(const std::string& path, int error) {
    return Failure("Cannot open file \"" + path + "\". " + std::strerror(error));
}

// Reads until a call leaves part of the buffer unfilled, doubling the buffer whenever it comes
// back full.
QByteArray ReadWholeFile(const std::string& path) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                               &std::fclose);
    if (!file) {
        throw CannotOpen(path, errno);
    }
    // One read into a buffer of the file's size; the loop only runs on if the file grew.
    std::error_code sizeUnknown;
    const auto expected = std::filesystem::file_size(path, sizeUnknown);
    QByteArray bytes;
    qsizetype filled = 0;
    // The extra byte lets one read show that the end was reached: a 1000-byte file puts 1000 bytes
    // into a buffer of 1001, and the loop stops. Without a known size it starts at 64 KiB.
    bytes.resize(sizeUnknown ? qsizetype{64 * 1024} : static_cast<qsizetype>(expected) + 1);
    for (;;) {
        const std::size_t count = std::fread(
            bytes.data() + filled, 1, static_cast<std::size_t>(bytes.size() - filled), file.get());
        filled += static_cast<qsizetype>(count);
        if (filled < bytes.size()) {
            break;
        }
        bytes.resize(bytes.size() * 2);
    }
    // A short read means either end of file or an error, and only ferror tells them apart.
    if (std::ferror(file.get())) {
        throw CannotOpen(path, errno);
    }
    bytes.truncate(filled);
    return bytes;
}

} // namespace

// Looks for the dot in the last path component only, so "dir.v2/photo" has no extension, while
// "a.b.GIF" gives "GIF". A trailing dot gives an empty extension too. Backslash and colon count as
// separators on every platform.
std::string PictureExtension(const std::string& path) {
    const std::size_t separator = path.find_last_of("/\\:");
    const std::string name = separator == std::string::npos ? path : path.substr(separator + 1);
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

// No value means an unknown extension; an empty extension is a kind of its own and not an error.
std::optional<PictureKind> PictureKindForExtension(const std::string& extension) {
    const std::string lowered = Lowered(extension);
    if (lowered.empty())
        return PictureKind::Empty;
    if (lowered == "bmp")
        return PictureKind::Bitmap;
    if (lowered == "ico")
        return PictureKind::Icon;
    if (lowered == "wmf")
        return PictureKind::Metafile;
    if (lowered == "emf")
        return PictureKind::EnhancedMetafile;
    if (lowered == "jpg" || lowered == "jpeg")
        return PictureKind::Jpeg;
    if (lowered == "gif")
        return PictureKind::Gif;
    if (lowered == "ani")
        return PictureKind::AnimatedCursor;
    return std::nullopt;
}

GraphicPtr DecodePicture(PictureKind kind, const QByteArray& bytes) {
    switch (kind) {
    case PictureKind::Empty:
        return nullptr;
    case PictureKind::Bitmap:
        return DecodeBitmap(bytes);
    case PictureKind::Icon:
        return DecodeIcon(bytes);
    case PictureKind::Metafile:
        return DecodeWindowsMetafile(bytes);
    case PictureKind::EnhancedMetafile:
        return DecodeEnhancedMetafile(bytes);
    case PictureKind::Jpeg:
        return DecodeJpeg(bytes);
    case PictureKind::Gif:
        return DecodeGif(bytes);
    case PictureKind::AnimatedCursor:
        return DecodeAnimatedCursor(bytes);
    }
    return nullptr;
}

Picture LoadPictureFile(const std::string& path) {
    const std::string extension = PictureExtension(path);
    const std::optional<PictureKind> kind = PictureKindForExtension(extension);
    if (!kind) {
        throw Failure("Unknown picture file extension (." + extension + ")");
    }
    // A path without an extension gives an empty picture without touching the file, so it succeeds
    // even if no such file exists.
    if (*kind == PictureKind::Empty) {
        return Picture();
    }
    return Picture(DecodePicture(*kind, ReadWholeFile(path)));
}

} // namespace lumadesk
