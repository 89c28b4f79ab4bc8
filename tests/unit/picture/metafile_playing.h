#pragma once

#include "picture/decoders.h"

#include <QByteArray>
#include <QImage>
#include <cstdint>

namespace lumadesk::test {

// Colours as metafiles write them (COLORREF 0x00BBGGRR) and the stock pen that draws no
// outline, for the cases that paint a known background and look at what lands on it.
constexpr std::uint32_t kRed = 0x0000FF;
constexpr std::uint32_t kBlue = 0xFF0000;
constexpr std::int32_t kNullPen = std::int32_t(0x80000008u);

// A decoded picture's pixels, in one format whatever the player drew into.
QImage Played(const GraphicPtr& graphic);
// An EMF's pixels.
QImage Played(const QByteArray& emf);

} // namespace lumadesk::test
