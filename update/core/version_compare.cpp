/*
 * Decides whether an announced dotted version is newer than the one in use, going through both
 * texts from the left until a pair of parts differs.
 */
#include "update/core/version_compare.h"

#include <charconv>
#include <cstdint>

namespace lumadesk {

namespace {

std::int32_t partValue(std::string_view part) {
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    // The whole part must be a number that fits 32 bits, so "3b", an empty part and an overflowing
    // one count as 0.
    return error == std::errc{} && end == part.data() + part.size() ? value : 0;
}

} // namespace

bool IsNewerVersion(std::string_view versionInUse, std::string_view announcedVersion) {
    std::string_view inUse = versionInUse;
    std::string_view announced = announcedVersion;
    for (;;) {
        const std::size_t inUseDot = inUse.find('.');
        const std::size_t announcedDot = announced.find('.');
        const std::int32_t inUsePart = partValue(inUse.substr(0, inUseDot));
        const std::int32_t announcedPart = partValue(announced.substr(0, announcedDot));
        if (announcedPart != inUsePart) {
            return announcedPart > inUsePart;
        }
        // Further announced parts do not count: 1.2 in use against 1.2.5 gives false.
        if (inUseDot == std::string_view::npos) {
            return false;
        }
        // With 1.2.1 in use and 1.2 announced, the third round compares 1 with the repeated 2 and
        // returns true.
        inUse.remove_prefix(inUseDot + 1);
        // Without a further part the announced version keeps comparing its last one.
        if (announcedDot != std::string_view::npos) {
            announced.remove_prefix(announcedDot + 1);
        }
    }
}

} // namespace lumadesk
