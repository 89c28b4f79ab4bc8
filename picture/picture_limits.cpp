#include "picture/picture_limits.h"

#include <QImageReader>
#include <algorithm>
#include <limits>
#include <optional>

namespace lumadesk {
namespace {

thread_local PixelBudget* t_currentBudget = nullptr;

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
    if (bytesPerPixel > 0 && pixels > std::numeric_limits<std::int64_t>::max() / bytesPerPixel) {
        return std::nullopt;
    }
    return pixels * bytesPerPixel;
}

} // namespace

bool FitsPixelBufferLimit(std::int64_t width, std::int64_t height, int bytesPerPixel) {
    const std::optional<std::int64_t> bytes = BufferBytes(width, height, bytesPerPixel);
    return bytes && *bytes <= kMaxPixelBufferBytes;
}

void ConfigurePictureLimits() {
    QImageReader::setAllocationLimit(static_cast<int>(kMaxPixelBufferBytes / (1024 * 1024)));
}

PixelBudget::PixelBudget(std::int64_t limitBytes, int canvasBytesPerPixel)
    : m_limit(limitBytes), m_canvasBytesPerPixel(canvasBytesPerPixel) {}

bool PixelBudget::take(std::int64_t width, std::int64_t height, int bytesPerPixel) {
    const std::optional<std::int64_t> bytes = BufferBytes(width, height, bytesPerPixel);
    return bytes && takeBytes(*bytes);
}

bool PixelBudget::takeBytes(std::int64_t bytes) {
    if (bytes < 0 || bytes > m_limit - m_used) {
        return false;
    }
    m_used += bytes;
    m_peak = std::max(m_peak, m_used);
    return true;
}

void PixelBudget::giveBack(std::int64_t bytes) {
    m_used = std::max<std::int64_t>(0, m_used - bytes);
}

PixelBudgetScope::PixelBudgetScope(PixelBudget& budget) : m_previous(t_currentBudget) {
    t_currentBudget = &budget;
}

PixelBudgetScope::~PixelBudgetScope() {
    t_currentBudget = m_previous;
}

bool TakePixelBuffer(std::int64_t width, std::int64_t height, int bytesPerPixel) {
    if (!t_currentBudget) {
        return FitsPixelBufferLimit(width, height, bytesPerPixel);
    }
    return t_currentBudget->take(width, height, bytesPerPixel);
}

bool TakePictureDrawing(std::int64_t width, std::int64_t height) {
    if (!t_currentBudget) {
        return ValidSize(width, height, 0);
    }
    return t_currentBudget->take(width, height, t_currentBudget->canvasBytesPerPixel());
}

bool DrawingWork::take(double units) {
    if (spent()) {
        return false;
    }
    m_left -= std::max(units, 0.0);
    return true;
}

bool DrawingWork::takeWhole(double units) {
    if (spent() || !(units <= m_left)) { // a NaN never fits
        m_left = 0;
        return false;
    }
    m_left -= std::max(units, 0.0);
    return true;
}

} // namespace lumadesk
