#include "app/picture/picture_file.h"

#include "app/picture/picture.h"
#include "server_link/failure.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace lumadesk {
namespace {

std::string Lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

Failure CannotOpen(const std::string& path, int error) {
    return Failure("Cannot open file \"" + path + "\". " + std::strerror(error));
}

QByteArray ReadWholeFile(const std::string& path) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                               &std::fclose);
    if (!file) {
        throw CannotOpen(path, errno);
    }
    QByteArray bytes;
    char block[64 * 1024];
    for (;;) {
        const std::size_t count = std::fread(block, 1, sizeof block, file.get());
        bytes.append(block, static_cast<qsizetype>(count));
        if (count < sizeof block) {
            break;
        }
    }
    if (std::ferror(file.get())) {
        throw CannotOpen(path, errno);
    }
    return bytes;
}

} // namespace

std::string PictureExtension(const std::string& path) {
    const std::size_t separator = path.find_last_of("/\\:");
    const std::string name = separator == std::string::npos ? path : path.substr(separator + 1);
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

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
    if (*kind == PictureKind::Empty) {
        return Picture();
    }
    return Picture(DecodePicture(*kind, ReadWholeFile(path)));
}

} // namespace lumadesk
