/*
 * Keeps two running allowances for a picture. PixelBudget counts buffer bytes up and down against
 * a fixed limit; DrawingWork counts units down and also ends when its deadline passes. A refused
 * budget request changes nothing, so a smaller one may still succeed, whereas a refusal by
 * takeWhole ends the drawing work for good.
 */
#include "picture/picture_limits.h"

#include "picture/cpu_deadline.h"

#include <QImageReader>
#include <algorithm>
#include <limits>
#include <optional>

namespace lumadesk {
namespace {

bool ValidSize(std::int64_t width, std::int64_t height, int bytesPerPixel) {
    return width >= 0 && height >= 0 && bytesPerPixel >= 0 && width <= INT32_MAX &&
           height <= INT32_MAX;
}

// width x height x bytesPerPixel, or nothing when a factor is negative or the product is
// beyond any budget (so it never overflows).
std::optional<std::int64_t> BufferBytes(std::int64_t width, std::int64_t height,
                                        int bytesPerPixel) {
    if (!ValidSize(width, height, bytesPerPixel)) {
        return std::nullopt;
    }
    const std::int64_t pixels = width * height; // both below 2^31: no overflow
    // Two sides of 2147483647 give about 4.6e18 pixels, which fits, but 4 bytes for each would
    // not; dividing the maximum tests this without overflowing.
    if (bytesPerPixel > 0 && pixels > std::numeric_limits<std::int64_t>::max() / bytesPerPixel) {
        return std::nullopt;
    }
    return pixels * bytesPerPixel;
}

} // namespace

void ConfigurePictureLimits() {
    // Qt takes this limit in megabytes: 2 GiB becomes 2048.
    QImageReader::setAllocationLimit(static_cast<int>(kMaxPixelBufferBytes / (1024 * 1024)));
}

PixelBudget::PixelBudget(std::int64_t limitBytes, int canvasBytesPerPixel)
    : m_limit(limitBytes), m_canvasBytesPerPixel(canvasBytesPerPixel) {}

bool PixelBudget::take(std::int64_t width, std::int64_t height, int bytesPerPixel) {
    const std::optional<std::int64_t> bytes = BufferBytes(width, height, bytesPerPixel);
    return bytes && takeBytes(*bytes);
}

bool PixelBudget::takeBytes(std::int64_t bytes) {
    // Compared with what is left, since m_used + bytes could overflow.
    if (bytes < 0 || bytes > m_limit - m_used) {
        return false;
    }
    m_used += bytes;
    m_peak = std::max(m_peak, m_used);
    return true;
}

bool PixelBudget::takePictureDrawing(std::int64_t width, std::int64_t height) {
    return take(width, height, m_canvasBytesPerPixel);
}

void PixelBudget::giveBack(std::int64_t bytes) {
    m_used = std::max<std::int64_t>(0, m_used - bytes);
}

namespace {
constexpr int kClockStride = 64;
// Work past which a step reads the clock before it starts (a tenth of a millisecond or more).
constexpr double kCostlyStepUnits = 1e5;
} // namespace

bool DrawingWork::outOfTime(bool costly) const {
    if (m_late || !m_deadline) {
        return m_late;
    }
    // A costly step reads the clock at once and restarts the count; otherwise every 64th question
    // does. Once m_late is true, no later question reads the clock.
    if (costly || ++m_questionsSinceClock >= kClockStride) {
        m_questionsSinceClock = 0;
        m_late = m_deadline->passed();
    }
    return m_late;
}

bool DrawingWork::spent() const {
    return m_left <= 0 || outOfTime(false);
}

bool DrawingWork::take(double units) {
    if (m_left <= 0 || outOfTime(units >= kCostlyStepUnits)) {
        return false;
    }
    // May fall below zero: with 10 left, a step of 50 is granted and the next is refused. Negative
    // units count as 0, so they never add allowance.
    m_left -= std::max(units, 0.0);
    return true;
}

bool DrawingWork::takeWhole(double units) {
    if (m_left <= 0 || outOfTime(units >= kCostlyStepUnits) || !(units <= m_left)) { // NaN
        m_left = 0;
        return false;
    }
    m_left -= std::max(units, 0.0);
    return true;
}

} // namespace lumadesk
