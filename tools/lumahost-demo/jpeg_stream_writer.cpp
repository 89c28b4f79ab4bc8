/*
 * Wraps a libjpeg compressor that writes to a file it creates itself. The constructor sends the
 * headers, WriteLine must then run once per image row, and Finish completes and closes the file.
 * The three share the Encoder, and each sets its own jump point before calling libjpeg, since one
 * set by a method that has returned is no longer valid. An error jumps there from leaveOnError and
 * becomes a thrown Failure.
 */
#include "jpeg_stream_writer.h"

#include "base/failure.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <utility>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

namespace lumadesk::demo {

namespace {

// libjpeg reports failures through a callback that must not return. It leaves by longjmp,
// so the frames it crosses (between setjmp and the libjpeg call) hold no C++ objects.
struct ErrorManager {
    // Must stay the first member: leaveOnError casts libjpeg's pointer to it back to the whole
    // ErrorManager.
    jpeg_error_mgr base{};
    std::jmp_buf jump{};
    char message[JMSG_LENGTH_MAX] = {};
};

void leaveOnError(j_common_ptr info) {
    auto* manager = reinterpret_cast<ErrorManager*>(info->err);
    info->err->format_message(info, manager->message);
    std::longjmp(manager->jump, 1);
}

std::string systemError(const std::string& what) {
    return what + " (" + std::strerror(errno) + ")";
}

} // namespace

struct JpegStreamWriter::Encoder {
    ErrorManager errors;
    jpeg_compress_struct compress{};
    std::FILE* file = nullptr;
    // Set once the compressor exists, so the destructor knows whether there is one to destroy.
    bool started = false;
    int width = 0;

    [[noreturn]] void fail() {
        throw Failure(std::string("codifica JPEG non riuscita: ") + errors.message);
    }
};

JpegStreamWriter::JpegStreamWriter(const std::filesystem::path& path, const JpegLayout& layout)
    : m_encoder(std::make_unique<Encoder>()) {
    Encoder& e = *m_encoder;
    // O_EXCL makes an existing file an error instead of overwriting it.
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (descriptor < 0) {
        throw Failure(systemError("impossibile creare il file"));
    }
    e.file = ::fdopen(descriptor, "wb");
    if (e.file == nullptr) {
        ::close(descriptor);
        throw Failure(systemError("impossibile creare il file"));
    }
    e.width = layout.width;
    // The error handler goes in before jpeg_create_compress, which can itself report an error.
    // jpeg_std_error fills in the default callbacks, so error_exit is replaced after it.
    e.compress.err = jpeg_std_error(&e.errors.base);
    e.errors.base.error_exit = leaveOnError;
    if (setjmp(e.errors.jump)) {
        e.fail();
    }
    jpeg_create_compress(&e.compress);
    e.started = true;
    jpeg_stdio_dest(&e.compress, e.file);
    e.compress.image_width = static_cast<JDIMENSION>(layout.width);
    e.compress.image_height = static_cast<JDIMENSION>(layout.height);
    e.compress.input_components = layout.components;
    e.compress.in_color_space = layout.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on in_color_space and reset quality and density, so this call stands
    // between those settings.
    jpeg_set_defaults(&e.compress);
    jpeg_set_quality(&e.compress, std::clamp(layout.quality, 1, 100), TRUE);
    // JFIF stores the density in 16 bits; a value that does not fit is left out, not cut down.
    if (layout.dotsPerInch > 0 && layout.dotsPerInch <= 65535) {
        e.compress.write_JFIF_header = TRUE;
        e.compress.density_unit = 1; // dots per inch
        e.compress.X_density = static_cast<UINT16>(layout.dotsPerInch);
        e.compress.Y_density = static_cast<UINT16>(layout.dotsPerInch);
    }
    jpeg_start_compress(&e.compress, TRUE);
    if (!layout.comment.empty()) {
        // A marker's 16-bit length field limits its data to 65533 bytes; longer comments are cut
        // at 60000.
        const auto length =
            static_cast<unsigned>(std::min<std::size_t>(layout.comment.size(), 60000));
        // libjpeg takes extra markers only after jpeg_start_compress and before the first row.
        jpeg_write_marker(&e.compress, JPEG_COM,
                          reinterpret_cast<const JOCTET*>(layout.comment.data()), length);
    }
}

JpegStreamWriter::~JpegStreamWriter() {
    Encoder& e = *m_encoder;
    if (e.started) {
        jpeg_destroy_compress(&e.compress);
    }
    if (e.file != nullptr) {
        std::fclose(e.file);
    }
}

void JpegStreamWriter::WriteLine(const std::uint8_t* samples) {
    Encoder& e = *m_encoder;
    JSAMPROW row = const_cast<JSAMPROW>(samples);
    if (setjmp(e.errors.jump)) {
        e.fail();
    }
    jpeg_write_scanlines(&e.compress, &row, 1);
}

int JpegStreamWriter::linesWritten() const {
    return static_cast<int>(m_encoder->compress.next_scanline);
}

void JpegStreamWriter::Finish() {
    Encoder& e = *m_encoder;
    if (setjmp(e.errors.jump)) {
        e.fail();
    }
    // Fails when fewer rows than image_height were written.
    jpeg_finish_compress(&e.compress);
    // Takes the file out of the Encoder first, so the destructor cannot close it again whichever
    // way this method ends.
    std::FILE* file = std::exchange(e.file, nullptr);
    if (std::ferror(file) != 0) {
        std::fclose(file);
        throw Failure("impossibile scrivere l'immagine");
    }
    // Closing flushes what is still buffered, so a full disk may show only here.
    if (std::fclose(file) != 0) {
        throw Failure(systemError("impossibile scrivere l'immagine"));
    }
}

} // namespace lumadesk::demo
