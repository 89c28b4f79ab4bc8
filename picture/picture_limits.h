#pragma once

#include <cstdint>

namespace lumadesk {

class CpuDeadline;

// The largest pixel buffer a decoder accepts: a scan up to this size loads, a header
// claiming more is refused with the decoder's own "not valid" message.
inline constexpr std::int64_t kMaxPixelBufferBytes = std::int64_t{2} * 1024 * 1024 * 1024;

// Raises Qt's image allocation limit to the same bound; the decoders that read through
// Qt call it before each read, so nobody has to remember it at start-up.
void ConfigurePictureLimits();

// One picture's allowance for pixels: every buffer its load and its first drawing hold
// together (decoded bitmap, canvases, work buffers) is taken from it, so a file is either
// drawn within it or refused by its decoder before anything large is allocated. The load
// hands it to the decoder; a decoder called without one takes a fresh budget of its own.
class PixelBudget {
public:
    // canvasBytesPerPixel: what the first drawing needs per pixel of the whole picture on
    // top of the decoded bitmap; 0 for the preview, whose drawing is only the view's size.
    explicit PixelBudget(std::int64_t limitBytes = kMaxPixelBufferBytes,
                         int canvasBytesPerPixel = 0);

    // Takes width x height x bytesPerPixel; takes nothing and answers false when that is
    // negative or more than what is left.
    [[nodiscard]] bool take(std::int64_t width, std::int64_t height, int bytesPerPixel);
    [[nodiscard]] bool takeBytes(std::int64_t bytes);
    // The finished picture at its own size: the bytes its first drawing needs beyond the
    // decoded bitmap (nothing for the preview, a full canvas for a whole-picture render).
    // Decoders take it once for the picture they return, with its final size.
    [[nodiscard]] bool takePictureDrawing(std::int64_t width, std::int64_t height);
    // For a buffer freed before the picture is drawn.
    void giveBack(std::int64_t bytes);

    std::int64_t limit() const { return m_limit; }
    std::int64_t used() const { return m_used; }
    std::int64_t peak() const { return m_peak; }
    int canvasBytesPerPixel() const { return m_canvasBytesPerPixel; }

private:
    std::int64_t m_limit;
    int m_canvasBytesPerPixel;
    std::int64_t m_used = 0;
    std::int64_t m_peak = 0;
};

// One picture's allowance of drawing work, in pixels filled (about a second here): costlier
// work counts several units a pixel, region pieces and glyphs theirs. A few kilobytes of
// records asking for minutes of work stop there, keeping what was drawn.
inline constexpr double kDrawingWorkUnits = 1e9;

class DrawingWork {
public:
    // With a deadline the work is also spent once the deadline has passed, so every check of
    // the work (between records, before each drawing, inside long steps) is a check of the
    // clock too. The deadline must outlive the work.
    explicit DrawingWork(double units = kDrawingWorkUnits, const CpuDeadline* deadline = nullptr)
        : m_left(units), m_deadline(deadline) {}

    bool spent() const;
    // Whether the deadline has passed, for a long step that has paid for its work already
    // (a run of glyphs) and stops between its pieces.
    bool pastDeadline() const { return outOfTime(false); }
    double left() const { return m_left; }
    // Work that may overrun what is left (its size is known once done): taken while
    // anything is left.
    [[nodiscard]] bool take(double units);
    // Work that must fit whole (an operation whose result could be far larger than its
    // input): taken only when all of it is left; otherwise nothing more is drawn.
    [[nodiscard]] bool takeWhole(double units);

private:
    // Reads the clock on every kClockStride-th question only, and always before a costly
    // step: a thread's CPU clock is a system call, and records come by the million.
    bool outOfTime(bool costly) const;

    double m_left;
    const CpuDeadline* m_deadline;
    mutable int m_questionsSinceClock = 0;
    mutable bool m_late = false;
};

} // namespace lumadesk
