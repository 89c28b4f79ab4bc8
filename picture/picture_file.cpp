/*
 * Turns a path into a Picture, choosing the decoder by the extension alone and not by the file's
 * content. LoadPictureFile settles the kind before it opens the file, so an unknown extension
 * fails without touching the disk. JPEG is built directly with a share in the open file, while the
 * other kinds go through DecodePicture. One PixelBudget is passed down by reference for the whole
 * load.
 */
#include "picture/picture_file.h"
#include "base/ascii_case.h"

#include "base/failure.h"
#include "picture/jpeg_picture.h"
#include "picture/picture.h"
#include "picture/picture_file_bytes.h"
#include "picture/picture_limits.h"

#include <algorithm>
#include <memory>

namespace lumadesk {
std::string PictureExtension(const std::string& path) {
    // The folders are cut off first so that a dot in one is not taken for the extension:
    // "pics.old/photo" gives an empty string, not "old/photo".
    const std::size_t separator = path.find_last_of("/\\:");
    const std::string name = separator == std::string::npos ? path : path.substr(separator + 1);
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::optional<PictureKind> PictureKindForExtension(const std::string& extension) {
    const std::string lowered = AsciiLowered(extension);
    // A missing extension is a kind of its own, so "photo" loads as an empty Picture, while
    // "photo.txt" gets nothing here and LoadPictureFile throws.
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

GraphicPtr DecodePicture(PictureKind kind, const QByteArray& bytes, PixelBudget& budget,
                         int screenDepth) {
    switch (kind) {
    case PictureKind::Empty:
        return nullptr;
    case PictureKind::Bitmap:
        return DecodeBitmap(bytes, budget);
    case PictureKind::Icon:
        return DecodeIcon(bytes, budget);
    case PictureKind::Metafile:
        return DecodeWindowsMetafile(bytes, budget);
    case PictureKind::EnhancedMetafile:
        return DecodeEnhancedMetafile(bytes, budget);
    case PictureKind::Jpeg:
        // LoadPictureFile does not come this way for JPEG, as this call has no file owner to hand
        // over.
        return DecodeJpeg(bytes, budget, screenDepth);
    case PictureKind::Gif:
        return DecodeGif(bytes, budget);
    case PictureKind::AnimatedCursor:
        return DecodeAnimatedCursor(bytes, budget);
    }
    return nullptr;
}

Picture LoadPictureFile(const std::string& path) {
    PixelBudget budget;
    return LoadPictureFile(path, budget, kTrueColourDepth);
}

Picture LoadPictureFile(const std::string& path, PixelBudget& budget, int screenDepth) {
    const std::string extension = PictureExtension(path);
    const std::optional<PictureKind> kind = PictureKindForExtension(extension);
    if (!kind) {
        throw Failure("Unknown picture file extension (." + extension + ")");
    }
    if (*kind == PictureKind::Empty) {
        return Picture();
    }
    const std::shared_ptr<const PictureFileBytes> file = PictureFileBytes::Open(path);
    if (*kind == PictureKind::Jpeg) {
        // The image keeps the file's bytes for its late decode: the mapping stays with it.
        return Picture(std::make_shared<JpegGraphic>(file->bytes(), budget, screenDepth, file));
    }
    // bytes() only points into the file, which is let go on return, so a graphic made here must
    // not keep that view.
    return Picture(DecodePicture(*kind, file->bytes(), budget, screenDepth));
}

} // namespace lumadesk
