/*
 * Scans one page into a JPEG in a fixed order: set the options, read back the resolution, start
 * the scan, check the announced frame, store the lines. While storing, readLines cuts the pieces
 * from sane_read into whole lines, LineConverter makes 8-bit samples of them, and a callback
 * passes them to the JPEG writer or, when the height is not known yet, to a temporary file first.
 * Problems leave as exceptions, and closing the device is left to the SaneDevice's owner.
 */
#include "sane_page.h"

#include "base/failure.h"
#include "tools/lumahost-demo/jpeg_stream_writer.h"
#include "tools/lumahost-demo/sane_device.h"

#include <sane/saneopts.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace lumadesk::demo {

namespace {

// One sane_read asks for this much; lines are put together from the pieces.
constexpr std::size_t kReadPiece = 64 * 1024;
// Counted in bytes; it keeps the comment far below the 65533 bytes that one JPEG comment segment
// can hold.
constexpr std::size_t kMaxCommentId = 200;

// Turns one line as SANE delivers it (1, 8 or 16 bits a sample, grey or RGB) into 8-bit
// samples for the encoder.
class LineConverter {
public:
    // Expects parameters that passed checkFrame: any depth other than 8 or 16 is treated as 1 bit.
    // An RGB line of 2550 pixels has 7650 samples.
    explicit LineConverter(const SANE_Parameters& parameters)
        : m_components(parameters.format == SANE_FRAME_RGB ? 3 : 1), m_depth(parameters.depth),
          m_samples(static_cast<std::size_t>(parameters.pixels_per_line * m_components)) {}

    int components() const { return m_components; }
    std::size_t samples() const { return m_samples; }

    // raw must hold a full line as announced and out must have room for samples() bytes. Padding
    // at the end of a raw line is ignored.
    void Convert(const std::uint8_t* raw, std::uint8_t* out) const {
        switch (m_depth) {
        case 8:
            std::memcpy(out, raw, m_samples);
            break;
        case 16:
            // Native byte order; the high byte is the 8-bit sample.
            for (std::size_t i = 0; i < m_samples; ++i) {
                std::uint16_t sample = 0;
                // Copied rather than read through a cast pointer, since raw is a plain byte
                // buffer. A sample of 0x12FF comes out as 0x12.
                std::memcpy(&sample, raw + 2 * i, 2);
                out[i] = static_cast<std::uint8_t>(sample >> 8);
            }
            break;
        default: // 1 bit, first sample in the highest bit
            for (std::size_t i = 0; i < m_samples; ++i) {
                // Sample 10, for example, is in byte 1, shifted down by 7 - 2 = 5 bits.
                const bool set = (raw[i / 8] >> (7 - i % 8)) & 1;
                // A set bit is black in a grey frame and full intensity in a colour one.
                out[i] = (set == (m_components == 1)) ? 0 : 255;
            }
            break;
        }
    }

private:
    // Must stay declared before m_samples, whose initialiser uses it.
    int m_components;
    int m_depth;
    std::size_t m_samples;
};

// The mode is set first because it can switch other options on or off; HasOption then tells
// whether the bit depth still applies in that mode.
void configure(SaneDevice& device, const SaneSettings& settings) {
    const char* depth = "8";
    std::string mode;
    switch (settings.mode) {
    case ScanMode::Color:
        mode = device.ListedValueContaining(SANE_NAME_SCAN_MODE, {"color", "colour"});
        break;
    case ScanMode::Gray:
        mode = device.ListedValueContaining(SANE_NAME_SCAN_MODE, {"gray", "grey"});
        break;
    case ScanMode::Lineart:
        mode = device.ListedValueContaining(SANE_NAME_SCAN_MODE, {"lineart", "binary"});
        depth = "1";
        if (mode.empty()) {
            // Devices without a line-art mode give it as one-bit grey.
            mode = device.ListedValueContaining(SANE_NAME_SCAN_MODE, {"gray", "grey"});
        }
        break;
    }
    // Also reached when the device has no mode option or no list of modes, as
    // ListedValueContaining then returns an empty string.
    if (mode.empty()) {
        throw Failure("lo scanner " + device.name() + " non offre il modo richiesto");
    }
    device.SetOption(SANE_NAME_SCAN_MODE, mode);
    if (device.HasOption(SANE_NAME_BIT_DEPTH)) {
        device.SetOption(SANE_NAME_BIT_DEPTH, depth);
    }
    device.SetOption(SANE_NAME_SCAN_RESOLUTION, std::to_string(settings.resolution));
    if (!settings.source.empty()) {
        device.SetOption(SANE_NAME_SCAN_SOURCE, settings.source);
    }
    // Set last, so a name repeated here overrides the value set above, including the resolution.
    for (const auto& [name, value] : settings.options) {
        device.SetOption(name, value);
    }
}

void checkFrame(const SaneDevice& device, const SANE_Parameters& parameters) {
    // Only a page that comes whole in one frame is taken; devices that scan red, green and blue in
    // turn announce other formats.
    if ((parameters.format != SANE_FRAME_GRAY && parameters.format != SANE_FRAME_RGB) ||
        !parameters.last_frame) {
        throw Failure("lo scanner " + device.name() +
                      " invia i colori in passate separate, che non sono gestite");
    }
    const int components = parameters.format == SANE_FRAME_RGB ? 3 : 1;
    // Widened to 64 bits because it is computed before the width has been checked.
    const long long bits =
        static_cast<long long>(parameters.pixels_per_line) * components * parameters.depth;
    // A negative line count passes, as it means an unknown height; 0 passes too and is refused in
    // storePage. The last test makes sure that Convert finds all its samples in a line: 2551
    // one-bit pixels need 319 bytes. It also keeps bytes_per_line above 0, without which the loop
    // in readLines would never advance.
    if ((parameters.depth != 1 && parameters.depth != 8 && parameters.depth != 16) ||
        parameters.pixels_per_line <= 0 || parameters.pixels_per_line > 65500 ||
        parameters.lines > 65500 || (bits + 7) / 8 > parameters.bytes_per_line) {
        throw Failure("lo scanner " + device.name() + " annuncia una pagina non valida");
    }
}

std::string stationComment(const std::string& stationId) {
    // SaneScanner hands the same mark to KeepNewestScans, so a changed mark no longer matches the
    // scans already stored.
    return kSaneScanMark + stationId.substr(0, kMaxCommentId);
}

// Reads the frame and hands each whole line, converted, to onLine.
void readLines(const SaneDevice& device, const SANE_Parameters& parameters,
               const LineConverter& converter, const std::stop_token& stop,
               const std::function<void(const std::uint8_t*)>& onLine) {
    const auto lineBytes = static_cast<std::size_t>(parameters.bytes_per_line);
    std::vector<std::uint8_t> piece(kReadPiece);
    std::vector<std::uint8_t> line(lineBytes);
    std::vector<std::uint8_t> samples(converter.samples());
    // Kept across reads, because a piece may end in the middle of a line.
    std::size_t filled = 0;
    for (;;) {
        // Looked at once per read, so a stop takes effect only after a waiting sane_read has
        // returned.
        if (stop.stop_requested()) {
            sane_cancel(device.handle());
            throw ScanCancelled();
        }
        SANE_Int length = 0;
        const SANE_Status status =
            sane_read(device.handle(), piece.data(), static_cast<SANE_Int>(piece.size()), &length);
        // An unfinished last line is dropped here; only whole lines reach onLine.
        if (status == SANE_STATUS_EOF) {
            return;
        }
        if (status != SANE_STATUS_GOOD) {
            throw Failure(device.Describe("scansione interrotta dallo scanner", status));
        }
        for (std::size_t at = 0; at < static_cast<std::size_t>(length);) {
            // With lines of 2550 bytes and a read of 4000, the first round takes 2550 and
            // completes a line, the second keeps 1450, and the next read adds the missing 1100.
            const std::size_t taken = std::min(lineBytes - filled, length - at);
            std::memcpy(line.data() + filled, piece.data() + at, taken);
            filled += taken;
            at += taken;
            if (filled == lineBytes) {
                converter.Convert(line.data(), samples.data());
                onLine(samples.data());
                filled = 0;
            }
        }
    }
}

// unique_ptr does not call its deleter for null, so a failed tmpfile never reaches fclose.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// baseLayout brings quality, resolution and comment; width, height and components are filled in
// here from the frame.
void storePage(const SaneDevice& device, const SANE_Parameters& parameters,
               const std::filesystem::path& target, const JpegLayout& baseLayout,
               const std::stop_token& stop) {
    const LineConverter converter(parameters);
    JpegLayout layout = baseLayout;
    layout.width = parameters.pixels_per_line;
    layout.components = converter.components();

    if (parameters.lines >= 0) {
        layout.height = parameters.lines;
        if (layout.height == 0) {
            throw Failure("lo scanner " + device.name() + " annuncia una pagina vuota");
        }
        // The layout, height included, must be complete before the writer is made. Lines beyond it
        // are still read below, so the scan runs to its end.
        JpegStreamWriter writer(target, layout);
        readLines(device, parameters, converter, stop, [&](const std::uint8_t* samples) {
            // Lines past the announced height cannot go into the file.
            if (writer.linesWritten() < layout.height) {
                writer.WriteLine(samples);
            }
        });
        // A page that ended early is completed in white, as paper would be.
        const std::vector<std::uint8_t> white(converter.samples(), 255);
        while (writer.linesWritten() < layout.height) {
            writer.WriteLine(white.data());
        }
        writer.Finish();
        return;
    }

    // The height is known only at the end (hand scanners, feeders that detect the page
    // end): the lines wait in a temporary file, never in memory.
    const std::unique_ptr<std::FILE, FileCloser> spool(std::tmpfile());
    if (!spool) {
        throw Failure("impossibile creare un file temporaneo");
    }
    int lines = 0;
    // The file takes converted samples, one byte each, so the second pass needs no conversion: a
    // one-bit line of 2550 grey pixels takes 2550 bytes there.
    readLines(device, parameters, converter, stop, [&](const std::uint8_t* samples) {
        if (std::fwrite(samples, 1, converter.samples(), spool.get()) != converter.samples()) {
            throw Failure("impossibile scrivere il file temporaneo");
        }
        ++lines;
    });
    // Checked before the writer is made, so a refused page never touches the target.
    if (lines == 0 || lines > 65500) {
        throw Failure("lo scanner " + device.name() + " ha inviato una pagina non valida");
    }
    layout.height = lines;
    // C requires repositioning between writing a stream and reading it, and the reading has to
    // begin at the first line.
    std::rewind(spool.get());
    JpegStreamWriter writer(target, layout);
    std::vector<std::uint8_t> samples(converter.samples());
    for (int i = 0; i < lines; ++i) {
        if (std::fread(samples.data(), 1, samples.size(), spool.get()) != samples.size()) {
            throw Failure("impossibile leggere il file temporaneo");
        }
        writer.WriteLine(samples.data());
    }
    writer.Finish();
}

} // namespace

void ScanPageInto(SaneDevice& device, const SaneSettings& settings, const std::string& stationId,
                  const std::filesystem::path& target, const std::stop_token& stop) {
    if (stop.stop_requested()) {
        throw ScanCancelled();
    }
    configure(device, settings);
    // Read before the scan starts: devices refuse option calls while they scan.
    const int dotsPerInch = device.NumericValue(SANE_NAME_SCAN_RESOLUTION);

    const SANE_Status started = sane_start(device.handle());
    if (started != SANE_STATUS_GOOD) {
        throw Failure(device.Describe("scansione non avviata dallo scanner", started));
    }
    // Only after sane_start are these the values of the actual frame; before it they may be
    // estimates.
    SANE_Parameters parameters{};
    const SANE_Status described = sane_get_parameters(device.handle(), &parameters);
    if (described != SANE_STATUS_GOOD) {
        throw Failure(device.Describe("scansione non avviata dallo scanner", described));
    }
    checkFrame(device, parameters);

    JpegLayout layout;
    layout.quality = settings.quality;
    // The resolution the device really took, which may differ from the one asked for; 0 when it
    // could not be read.
    layout.dotsPerInch = dotsPerInch;
    layout.comment = stationComment(stationId);
    storePage(device, parameters, target, layout, stop);
}

} // namespace lumadesk::demo
