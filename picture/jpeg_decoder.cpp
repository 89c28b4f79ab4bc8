#include "picture/jpeg_decoder.h"

#include "picture/cpu_deadline.h"
#include "picture/jpeg_scan_data.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <system_error>
#include <thread>

#include <sched.h>

#include <jerror.h>
#include <jpeglib.h>

namespace lumadesk::jpeg {
namespace {

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

void LeaveOnError(j_common_ptr cinfo) {
    auto* manager = reinterpret_cast<ErrorManager*>(cinfo->err);
    std::longjmp(manager->jump, 1);
}

// Warnings (a truncated file, corrupt data) are not reported: the picture shows what
// libjpeg made of the file.
void IgnoreMessage(j_common_ptr, int) {}
void IgnoreOutput(j_common_ptr) {}

void InstallErrorManager(jpeg_decompress_struct* cinfo, ErrorManager* manager) {
    cinfo->err = jpeg_std_error(&manager->base);
    manager->base.error_exit = LeaveOnError;
    manager->base.emit_message = IgnoreMessage;
    manager->base.output_message = IgnoreOutput;
}

// A progressive file may repeat scans without end, each over the whole image: past this
// many (libjpeg-turbo advises a limit in the hundreds; real files have about ten) the decode
// fails as libjpeg fails a scan whose progression parameters are not valid.
constexpr int kMaxScans = 500;

void LimitScans(j_common_ptr common) {
    const auto* cinfo = reinterpret_cast<j_decompress_ptr>(common);
    if (cinfo->input_scan_number > kMaxScans) {
        ERREXIT4(common, JERR_BAD_PROGRESSION, cinfo->Ss, cinfo->Se, cinfo->Ah, cinfo->Al);
    }
}

void ApplyDecodeSettings(jpeg_decompress_struct* cinfo, bool quantize) {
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
        // R, G, B: libjpeg's own output and the layout of QImage::Format_RGB888.
        cinfo->out_color_space = JCS_RGB;
    }
}

long long CoefficientBytes(const jpeg_decompress_struct& cinfo) {
    long long bytes = 0;
    for (int i = 0; i < cinfo.num_components; ++i) {
        const jpeg_component_info& component = cinfo.comp_info[i];
        const auto roundUp = [](long long value, long long step) {
            return step > 0 ? (value + step - 1) / step * step : value;
        };
        bytes += roundUp(component.width_in_blocks, component.h_samp_factor) *
                 roundUp(component.height_in_blocks, component.v_samp_factor) *
                 static_cast<long long>(sizeof(JBLOCK));
    }
    return bytes;
}

unsigned char CmykChannel(unsigned char colour, unsigned char black) {
    return static_cast<unsigned char>(colour * black / 255.0 + 0.5);
}

// A CMYK row turned into the R, G, B row of the output.
void CmykRowToRgb(const unsigned char* cmyk, unsigned char* rgb, int width) {
    for (int x = 0; x < width; ++x) {
        const unsigned char* in = cmyk + 4 * x;
        unsigned char* out = rgb + 3 * x;
        out[0] = CmykChannel(in[0], in[3]);
        out[1] = CmykChannel(in[1], in[3]);
        out[2] = CmykChannel(in[2], in[3]);
    }
}

constexpr long long kBandPixels = 1ll << 20;

// Cores this process may use that no runnable task wants now (the kernel's count of
// runnable tasks includes the caller's thread).
int IdleCores() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    const int cores = sched_getaffinity(0, sizeof allowed, &allowed) == 0
                          ? CPU_COUNT(&allowed)
                          : static_cast<int>(std::thread::hardware_concurrency());
    std::FILE* stat = std::fopen("/proc/stat", "r");
    if (!stat) {
        return 0;
    }
    char line[256];
    int running = -1;
    while (running < 0 && std::fgets(line, sizeof line, stat)) {
        if (std::sscanf(line, "procs_running %d", &running) != 1) {
            running = -1;
        }
    }
    std::fclose(stat);
    return running < 1 ? 0 : std::max(cores - running, 0);
}

// libjpeg's tallest row group: 4x vertical subsampling of 8-row blocks. A split on a
// group's edge spares the lower band decoding a partial group only to discard it.
constexpr int kRowGroup = 32;

// The lower band first reads the upper band's rows without making pixels, which costs
// about half as much as decoding them; with two thirds of the rows above the split both
// bands end at about the same time.
int SplitRow(int height) {
    return height * 2 / 3 / kRowGroup * kRowGroup;
}

struct BandResult {
    int code = 0;
    int rowsDone = 0;
};

// Rows [first, end) into the bitmap, from a decoder of its own. The rows above `first`
// are read from the stream but not turned into pixels. Only plain data lives between
// setjmp and return, and what must survive a longjmp is written through `result`.
void DecodeBand(const unsigned char* data, std::size_t size, Output* output, int first, int end,
                BandResult* result) {
    jpeg_decompress_struct cinfo;
    ErrorManager manager;
    InstallErrorManager(&cinfo, &manager);
    jpeg_create_decompress(&cinfo);
    if (setjmp(manager.jump)) {
        result->code = manager.base.msg_code;
        jpeg_destroy_decompress(&cinfo);
        return;
    }
    jpeg_progress_mgr progress{};
    progress.progress_monitor = LimitScans;
    cinfo.progress = &progress;
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    ApplyDecodeSettings(&cinfo, output->quantize);
    if (output->memoryLimit > 0) {
        // Without a backing store, a request beyond this fails the decode instead of the
        // machine's memory.
        cinfo.mem->max_memory_to_use = static_cast<long>(output->memoryLimit);
    }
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
                const int component = cinfo.out_color_components == 1 ? 0 : c;
                output->palette[i][c] = cinfo.colormap[component][i];
            }
        }
    }
    if (first > 0) {
        jpeg_skip_scanlines(&cinfo, static_cast<JDIMENSION>(first));
    }
    // CMYK rows pass through a row of libjpeg's own pool, freed with the decoder.
    JSAMPARRAY cmykRow = cinfo.out_color_space == JCS_CMYK
                             ? (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo),
                                                          JPOOL_IMAGE, cinfo.output_width * 4, 1)
                             : nullptr;
    // Several rows a call, straight into the bitmap: with fewer rows than the upsampler
    // makes at once, libjpeg would pass each row through a spare row of its own.
    constexpr JDIMENSION kRowsPerCall = 16;
    JSAMPROW rows[kRowsPerCall];
    const auto last = static_cast<JDIMENSION>(end);
    while (cinfo.output_scanline < last) {
        const JDIMENSION row = cinfo.output_scanline;
        if (cmykRow) {
            jpeg_read_scanlines(&cinfo, cmykRow, 1);
            CmykRowToRgb(cmykRow[0], output->bits + output->bytesPerLine * row, output->width);
        } else {
            const JDIMENSION count = std::min(kRowsPerCall, last - row);
            for (JDIMENSION i = 0; i < count; ++i) {
                rows[i] = output->bits + output->bytesPerLine * (row + i);
            }
            jpeg_read_scanlines(&cinfo, rows, count);
        }
        result->rowsDone = static_cast<int>(cinfo.output_scanline);
    }
    // The last band reads the stream to its end, where a late failure may still come.
    if (end == output->height) {
        jpeg_finish_decompress(&cinfo);
    }
    jpeg_destroy_decompress(&cinfo);
}

} // namespace

struct Decompressor::State {
    jpeg_decompress_struct cinfo{};
    ErrorManager manager{};
    jpeg_progress_mgr progress{};
    const unsigned char* data = nullptr;
    std::size_t size = 0;
    bool quantize = false;
    long long memoryLimit = 0;
    int code = 0;
    bool open = false;
    // Asked between the rows libjpeg reads while it starts (every scan of a multi-scan file).
    const CpuDeadline* startDeadline = nullptr;
    JSAMPARRAY cmykRow = nullptr;

    // Ends the decoder with its code; the state stays for the caller to read.
    int end(int endCode) {
        code = endCode;
        if (open) {
            jpeg_destroy_decompress(&cinfo);
            open = false;
        }
        return code;
    }
};

namespace {

void MonitorStart(j_common_ptr common) {
    LimitScans(common);
    auto* deadline = static_cast<const CpuDeadline*>(common->client_data);
    if (deadline && deadline->passed()) {
        auto* manager = reinterpret_cast<ErrorManager*>(common->err);
        manager->base.msg_code = kDeadlinePassed;
        std::longjmp(manager->jump, 1);
    }
}

} // namespace

Decompressor::Decompressor(const unsigned char* data, std::size_t size, bool quantize,
                           long long memoryLimit)
    : m_state(std::make_unique<State>()) {
    m_state->data = data;
    m_state->size = size;
    m_state->quantize = quantize;
    m_state->memoryLimit = memoryLimit;
}

Decompressor::~Decompressor() {
    m_state->end(m_state->code);
}

int Decompressor::start(const CpuDeadline& deadline) {
    State& s = *m_state;
    if (s.code != 0 || s.open) {
        return s.code;
    }
    jpeg_decompress_struct& cinfo = s.cinfo;
    InstallErrorManager(&cinfo, &s.manager);
    jpeg_create_decompress(&cinfo);
    s.open = true;
    if (setjmp(s.manager.jump)) {
        return s.end(s.manager.base.msg_code);
    }
    s.progress.progress_monitor = MonitorStart;
    cinfo.progress = &s.progress;
    cinfo.client_data = const_cast<CpuDeadline*>(&deadline);
    jpeg_mem_src(&cinfo, s.data, static_cast<unsigned long>(s.size));
    jpeg_read_header(&cinfo, TRUE);
    ApplyDecodeSettings(&cinfo, s.quantize);
    if (s.memoryLimit > 0) {
        cinfo.mem->max_memory_to_use = static_cast<long>(s.memoryLimit);
    }
    jpeg_start_decompress(&cinfo);
    // From here on the deadline is asked between calls, where stopping keeps the decoder.
    cinfo.client_data = nullptr;
    if (cinfo.out_color_space == JCS_CMYK) {
        s.cmykRow = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                               cinfo.output_width * 4, 1);
    }
    return 0;
}

int Decompressor::cropColumns(int* x, int* width) {
    State& s = *m_state;
    if (s.code != 0 || !s.open) {
        return s.code;
    }
    if (setjmp(s.manager.jump)) {
        return s.end(s.manager.base.msg_code);
    }
    auto offset = static_cast<JDIMENSION>(*x);
    auto columns = static_cast<JDIMENSION>(*width);
    jpeg_crop_scanline(&s.cinfo, &offset, &columns);
    *x = static_cast<int>(offset);
    *width = static_cast<int>(columns);
    return 0;
}

int Decompressor::skipRows(int count, const CpuDeadline& deadline) {
    State& s = *m_state;
    if (s.code != 0 || !s.open) {
        return s.code;
    }
    if (setjmp(s.manager.jump)) {
        return s.end(s.manager.base.msg_code);
    }
    // About four million pixels' rows a call, so that a deadline is seen on the way down a tall
    // picture; each call also decodes in full the row groups at its ends, so not many more.
    constexpr JDIMENSION kPixelsPerSkip = 1u << 22;
    const JDIMENSION kRowsPerSkip = std::max<JDIMENSION>(
        kRowGroup,
        kPixelsPerSkip / std::max<JDIMENSION>(s.cinfo.output_width, 1) / kRowGroup * kRowGroup);
    auto left = static_cast<JDIMENSION>(std::max(count, 0));
    const JDIMENSION last = s.cinfo.output_height;
    while (left > 0 && s.cinfo.output_scanline < last) {
        if (deadline.passed()) {
            return kDeadlinePassed;
        }
        // To the last row libjpeg skips without reading: one call, never in steps.
        const JDIMENSION step =
            s.cinfo.output_scanline + left >= last ? left : std::min(left, kRowsPerSkip);
        const JDIMENSION skipped = jpeg_skip_scanlines(&s.cinfo, step);
        if (skipped == 0) {
            break;
        }
        left -= std::min(left, skipped);
    }
    return 0;
}

int Decompressor::readRows(unsigned char* first, std::size_t bytesPerLine, int firstRow, int end,
                           const CpuDeadline& deadline) {
    State& s = *m_state;
    if (s.code != 0 || !s.open) {
        return s.code;
    }
    if (setjmp(s.manager.jump)) {
        return s.end(s.manager.base.msg_code);
    }
    jpeg_decompress_struct& cinfo = s.cinfo;
    constexpr JDIMENSION kRowsPerCall = 16;
    JSAMPROW rows[kRowsPerCall];
    const auto last = std::min(static_cast<JDIMENSION>(std::max(end, 0)), cinfo.output_height);
    while (cinfo.output_scanline < last) {
        if (deadline.passed()) {
            return kDeadlinePassed;
        }
        const JDIMENSION row = cinfo.output_scanline;
        unsigned char* const at = first + bytesPerLine * (row - static_cast<JDIMENSION>(firstRow));
        if (s.cmykRow) {
            jpeg_read_scanlines(&cinfo, s.cmykRow, 1);
            CmykRowToRgb(s.cmykRow[0], at, static_cast<int>(cinfo.output_width));
            continue;
        }
        const JDIMENSION count = std::min(kRowsPerCall, last - row);
        for (JDIMENSION i = 0; i < count; ++i) {
            rows[i] = at + bytesPerLine * i;
        }
        jpeg_read_scanlines(&cinfo, rows, count);
    }
    return 0;
}

int Decompressor::finish() {
    State& s = *m_state;
    if (s.code != 0 || !s.open) {
        return s.code;
    }
    if (setjmp(s.manager.jump)) {
        return s.end(s.manager.base.msg_code);
    }
    if (s.cinfo.output_scanline < s.cinfo.output_height) {
        jpeg_skip_scanlines(&s.cinfo, s.cinfo.output_height - s.cinfo.output_scanline);
    }
    jpeg_finish_decompress(&s.cinfo);
    return 0;
}

int Decompressor::readToEnd(const CpuDeadline& deadline) {
    State& s = *m_state;
    if (s.code != 0 || !s.open) {
        return s.code;
    }
    jpeg_decompress_struct& cinfo = s.cinfo;
    // Skipped to the last row, libjpeg would take the stream as ended without reading on: the
    // last row is decoded, so that the input reaches the end of the scan.
    const JDIMENSION last = cinfo.output_height - 1;
    while (cinfo.output_scanline < last) {
        const JDIMENSION before = cinfo.output_scanline;
        if (const int code = skipRows(static_cast<int>(last - cinfo.output_scanline), deadline)) {
            return code;
        }
        if (cinfo.output_scanline == before) {
            break;
        }
    }
    if (setjmp(s.manager.jump)) {
        return s.end(s.manager.base.msg_code);
    }
    if (deadline.passed()) {
        return kDeadlinePassed;
    }
    if (cinfo.output_scanline < cinfo.output_height) {
        JSAMPARRAY row =
            (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                       cinfo.output_width * cinfo.output_components, 1);
        while (cinfo.output_scanline < cinfo.output_height) {
            jpeg_read_scanlines(&cinfo, row, 1);
        }
    }
    jpeg_finish_decompress(&cinfo);
    return 0;
}

bool Decompressor::endMayFail() const {
    const State& s = *m_state;
    if (s.code != 0 || !s.open) {
        return false;
    }
    auto& cinfo = const_cast<jpeg_decompress_struct&>(s.cinfo);
    if (jpeg_input_complete(&cinfo)) {
        return false;
    }
    // The marker the entropy decoder stopped at, if any, waits for the scan's end: the end of
    // the image ends the stream there, a restart marker is passed over as in the data.
    const int pending = cinfo.unread_marker;
    const bool restart = pending >= JPEG_RST0 && pending <= JPEG_RST0 + 7;
    if (pending == JPEG_EOI) {
        return false;
    }
    if (pending != 0 && !restart) {
        return true;
    }
    // Everything before next_input_byte is read, and any marker in it handled.
    const int next = FirstMarkerInScanData(cinfo.src->next_input_byte, cinfo.src->bytes_in_buffer);
    return next != 0 && next != JPEG_EOI;
}

int Decompressor::nextRow() const {
    return m_state->open ? static_cast<int>(m_state->cinfo.output_scanline) : 0;
}

int Decompressor::outputWidth() const {
    return m_state->open ? static_cast<int>(m_state->cinfo.output_width) : 0;
}

int Decompressor::code() const {
    return m_state->code;
}

int Decompressor::paletteSize() const {
    const State& s = *m_state;
    return s.open && s.quantize ? s.cinfo.actual_number_of_colors : 0;
}

void Decompressor::paletteEntry(int index, unsigned char rgb[3]) const {
    const jpeg_decompress_struct& cinfo = m_state->cinfo;
    for (int c = 0; c < 3; ++c) {
        const int component = cinfo.out_color_components == 1 ? 0 : c;
        rgb[c] = cinfo.colormap[component][index];
    }
}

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
    info->progressive = jpeg_has_multiple_scans(&cinfo);
    info->workBytes = info->progressive ? CoefficientBytes(cinfo) : 0;
    jpeg_destroy_decompress(&cinfo);
    return 0;
}

int Decode(const unsigned char* data, std::size_t size, Output* output) {
    const int height = output->height;
    const int split = output->bands >= 2 ? SplitRow(height) : 0;
    if (split > 0) {
        try {
            BandResult upper;
            BandResult lower;
            std::thread upperBand([&] { DecodeBand(data, size, output, 0, split, &upper); });
            DecodeBand(data, size, output, split, height, &lower);
            upperBand.join();
            // Both bands read the same stream up to the split, so a failure there is
            // the upper band's; rows past a failure are left to the caller to blank.
            if (upper.code != 0) {
                output->rowsDone = upper.rowsDone;
                return upper.code;
            }
            output->rowsDone = lower.code != 0 ? std::max(lower.rowsDone, split) : height;
            return lower.code;
        } catch (const std::system_error&) {
            // No thread to be had: one band does it all.
        }
    }
    BandResult whole;
    DecodeBand(data, size, output, 0, height, &whole);
    output->rowsDone = whole.rowsDone;
    return whole.code;
}

int BandsFor(const HeaderInfo& header, bool quantize) {
    // Quantizing needs every pixel before the first index; a multi-scan file would keep
    // its coefficients twice and read all its scans twice for the skipped rows.
    const bool splittable = !quantize && !header.progressive &&
                            static_cast<long long>(header.width) * header.height >= kBandPixels;
    // Two bands cost about 1.5 times the processor time of one: worth it only on a core
    // nobody else wants now, else they take longer than one band.
    return splittable && IdleCores() >= 1 ? 2 : 1;
}

} // namespace lumadesk::jpeg
