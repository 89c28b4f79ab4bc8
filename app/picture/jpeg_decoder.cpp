/*
 * Decodes JPEG data held in memory into a bitmap the caller allocated, or reads just its header.
 * Both entry points take the same path: install the error handlers, create the decompressor, mark
 * a return point with setjmp, then read the data. A fatal libjpeg error jumps back to that point,
 * where the message number is saved, the decompressor destroyed and the number returned. Decode
 * refuses a bitmap whose size differs from the stream's, so the header has to be read first.
 */
#include "app/picture/jpeg_decoder.h"

#include <csetjmp>
#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>

namespace lumadesk::jpeg {
namespace {

// base has to stay the first member: libjpeg holds only a jpeg_error_mgr pointer, and LeaveOnError
// casts that address back to the whole ErrorManager to reach jump.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

void LeaveOnError(j_common_ptr cinfo) {
    auto* manager = reinterpret_cast<ErrorManager*>(cinfo->err);
    // libjpeg requires that error_exit does not return. The 1 becomes the result of setjmp, which
    // selects the cleanup branch.
    std::longjmp(manager->jump, 1);
}

// Warnings (a truncated file, corrupt data) are not reported: the picture shows what
// libjpeg made of the file.
void IgnoreMessage(j_common_ptr, int) {}
void IgnoreOutput(j_common_ptr) {}

// Has to run before jpeg_create_decompress, which clears the struct but keeps err. jpeg_std_error
// fills in every handler, so the overrides come after it.
void InstallErrorManager(jpeg_decompress_struct* cinfo, ErrorManager* manager) {
    cinfo->err = jpeg_std_error(&manager->base);
    manager->base.error_exit = LeaveOnError;
    manager->base.emit_message = IgnoreMessage;
    manager->base.output_message = IgnoreOutput;
}

// Belongs between jpeg_read_header, which finds jpeg_color_space and sets the defaults, and
// jpeg_start_decompress, which acts on the settings. When quantizing, the output colour space
// stays as libjpeg chose it.
void ApplyDecodeSettings(jpeg_decompress_struct* cinfo, bool quantize) {
    // A scale of 1/1 keeps the output size equal to the header's, which Decode checks.
    cinfo->scale_num = 1;
    cinfo->scale_denom = 1;
    cinfo->dct_method = JDCT_ISLOW;
    cinfo->do_fancy_upsampling = TRUE;
    cinfo->do_block_smoothing = TRUE;
    cinfo->buffered_image = FALSE;
    if (quantize) {
        cinfo->quantize_colors = TRUE;
        cinfo->desired_number_of_colors = 236;
        cinfo->two_pass_quantize = TRUE;
        cinfo->dither_mode = JDITHER_FS;
    } else if (cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK) {
        // libjpeg gives CMYK only; it is turned into RGB below the way djpeg does.
        cinfo->out_color_space = JCS_CMYK;
    } else {
        // B, G, R and a filler of 0xFF: the layout of QImage::Format_RGB32.
        cinfo->out_color_space = JCS_EXT_BGRX;
    }
}

unsigned char CmykChannel(unsigned char colour, unsigned char black) {
    // Adding 0.5 rounds to nearest: 200 with black 128 gives 100.39, stored as 100; black 255
    // leaves the colour unchanged and black 0 gives 0.
    return static_cast<unsigned char>(colour * black / 255.0 + 0.5);
}

// Spreads a CMYK row in place over the 4-byte B, G, R, 255 layout of the output.
void CmykRowToBgra(unsigned char* row, int width) {
    for (int x = 0; x < width; ++x) {
        unsigned char* pixel = row + 4 * x;
        // All four values are read first because the writes below land on the same bytes: c = 255,
        // m = 128, y = 0, k = 255 becomes 0, 128, 255, 255.
        const unsigned char c = pixel[0], m = pixel[1], y = pixel[2], k = pixel[3];
        pixel[0] = CmykChannel(y, k);
        pixel[1] = CmykChannel(m, k);
        pixel[2] = CmykChannel(c, k);
        pixel[3] = 255;
    }
}

} // namespace

int ReadHeader(const unsigned char* data, std::size_t size, HeaderInfo* info) {
    jpeg_decompress_struct cinfo;
    ErrorManager manager;
    InstallErrorManager(&cinfo, &manager);
    jpeg_create_decompress(&cinfo);
    if (setjmp(manager.jump)) {
        const int code = manager.base.msg_code;
        jpeg_destroy_decompress(&cinfo);
        return code;
    }
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    info->width = static_cast<int>(cinfo.image_width);
    info->height = static_cast<int>(cinfo.image_height);
    info->components = cinfo.num_components;
    info->greyscale = cinfo.jpeg_color_space == JCS_GRAYSCALE;
    // Also true for a baseline file that stores its components in separate scans.
    info->progressive = jpeg_has_multiple_scans(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return 0;
}

int Decode(const unsigned char* data, std::size_t size, Output* output) {
    jpeg_decompress_struct cinfo;
    ErrorManager manager;
    InstallErrorManager(&cinfo, &manager);
    jpeg_create_decompress(&cinfo);
    if (setjmp(manager.jump)) {
        const int code = manager.base.msg_code;
        jpeg_destroy_decompress(&cinfo);
        return code;
    }
    // libjpeg reads straight from data, which has to stay valid until the decompressor is
    // destroyed.
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    ApplyDecodeSettings(&cinfo, output->quantize);
    jpeg_start_decompress(&cinfo);
    // The caller sized the bitmap from the header; anything else is a broken stream.
    if (static_cast<int>(cinfo.output_width) != output->width ||
        static_cast<int>(cinfo.output_height) != output->height) {
        ERREXIT1(&cinfo, JERR_IMAGE_TOO_BIG, JPEG_MAX_DIMENSION);
    }
    if (output->quantize) {
        output->paletteSize = cinfo.actual_number_of_colors;
        for (int i = 0; i < cinfo.actual_number_of_colors && i < 256; ++i) {
            for (int c = 0; c < 3; ++c) {
                // A greyscale colormap has a single row, so its value is repeated for all three
                // channels.
                const int component = cinfo.out_color_components == 1 ? 0 : c;
                output->palette[i][c] = cinfo.colormap[component][i];
            }
        }
    }
    const bool cmyk = cinfo.out_color_space == JCS_CMYK;
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = output->bits + output->bytesPerLine * cinfo.output_scanline;
        jpeg_read_scanlines(&cinfo, &row, 1);
        if (cmyk) {
            CmykRowToBgra(row, output->width);
        }
        // jpeg_read_scanlines has already advanced output_scanline, so this counts finished rows;
        // after an error it still tells how far the decode got.
        output->rowsDone = static_cast<int>(cinfo.output_scanline);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return 0;
}

} // namespace lumadesk::jpeg
