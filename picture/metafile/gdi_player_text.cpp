// Text output of the metafile player: fonts by their LOGFONT height (Windows interface and
// symbol faces by installed stand-ins), advance arrays, glyph indices, alignment and the
// opaque and clipped options.
#include "picture/metafile/gdi_player.h"

#include "picture/metafile/face_substitutes.h"
#include "picture/metafile/raster_operation.h"
#include "picture/metafile/symbol_fonts.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QRawFont>
#include <algorithm>
#include <cmath>

namespace lumadesk {
namespace {

// A hostile metafile must not ask the rasteriser for absurd glyphs.
constexpr int kMaxFontPixels = 2048;
constexpr int kDefaultFontPixels = 12;

// Each glyph is laid out and blended on its own, wherever the advances put it (20,000 glyphs
// on one spot cost as much as spread out).
constexpr double kGlyphWork = 1000;

// The pixel size of a LOGFONT height: negative gives the em height, positive the cell height
// (em plus internal leading).
QFont FontForHeight(QFont font, double height) {
    if (height == 0) {
        font.setPixelSize(kDefaultFontPixels);
        return font;
    }
    const double pixels = std::abs(height);
    font.setPixelSize(std::clamp(static_cast<int>(std::lround(pixels)), 1, kMaxFontPixels));
    if (height > 0) {
        const QFontMetricsF metrics(font);
        const double cell = metrics.ascent() + metrics.descent();
        if (cell > 0) {
            font.setPixelSize(std::clamp(static_cast<int>(std::lround(pixels * pixels / cell)), 1,
                                         kMaxFontPixels));
        }
    }
    return font;
}

} // namespace

void GdiPlayer::text(const GdiText& given) {
    std::optional<GdiText> symbols;
    if (given.glyphs.empty()) {
        if (std::optional<QString> mapped = SymbolFontText(m_dc.font.face, given.text)) {
            symbols = given;
            symbols->text = *mapped;
        }
    }
    const GdiText& output = symbols ? *symbols : given;
    const QTransform toPicture = transform();
    const auto pictureRect = [&]() {
        QPainterPath area;
        area.addRect(output.rect->normalized());
        return toPicture.map(area);
    };
    if ((output.options & Eto::Opaque) && output.rect) {
        const QPainterPath area = pictureRect();
        if (spend(area.boundingRect())) {
            m_raster.fill(area, m_dc.backgroundColour, QPainter::CompositionMode_SourceOver);
        }
    }
    const qsizetype count =
        output.glyphs.empty() ? output.text.size() : qsizetype(output.glyphs.size());
    if (count == 0 || m_dc.rop2 == Rop2::Nop) {
        return;
    }
    const bool fromCurrent = (m_dc.textAlign & TextAlign::UpdateCp) != 0;
    const QPointF anchor = toPicture.map(fromCurrent ? m_dc.position : output.reference);
    const double verticalScale = std::hypot(toPicture.m21(), toPicture.m22());
    // GM_COMPATIBLE keeps text upright and scales its height only; in GM_ADVANCED the glyphs
    // follow the whole transform, turned and slanted with it, upright where the mapping mode
    // alone flips an axis. Layout is in picture pixels of the font's height.
    const double angle = -double(m_dc.font.escapement) / 10.0; // tenths of a degree
    QTransform glyphs = QTransform().rotate(angle);
    double advanceScale = std::hypot(toPicture.m11(), toPicture.m12());
    if (output.mode == GraphicsMode::Advanced && verticalScale > 0) {
        const QTransform page =
            m_dc.world.isInvertible() ? m_dc.world.inverted() * toPicture : toPicture;
        const QTransform upright =
            QTransform::fromScale(page.m11() < 0 ? -1 : 1, page.m22() < 0 ? -1 : 1);
        const QTransform linear(toPicture.m11(), toPicture.m12(), toPicture.m21(), toPicture.m22(),
                                0, 0);
        glyphs =
            glyphs * upright * linear * QTransform::fromScale(1 / verticalScale, 1 / verticalScale);
        advanceScale = verticalScale;
    }
    const double horizontalScale = advanceScale;
    QFont font(FamilyForFace(m_dc.font.face));
    font.setWeight(static_cast<QFont::Weight>(std::clamp(m_dc.font.weight, 1, 1000)));
    font.setItalic(m_dc.font.italic);
    font.setUnderline(m_dc.font.underline);
    font.setStrikeOut(m_dc.font.strikeOut);
    font = FontForHeight(font, m_dc.font.height * verticalScale);
    const QFontMetricsF metrics(font);

    // Pen positions along the baseline, in picture pixels from the first character.
    std::vector<double> positions(static_cast<std::size_t>(count) + 1, 0.0);
    QRawFont raw;
    QList<quint32> glyphIndexes;
    QList<QPointF> glyphAdvances;
    if (!output.glyphs.empty()) {
        raw = QRawFont::fromFont(font);
        glyphIndexes = QList<quint32>(output.glyphs.begin(), output.glyphs.end());
        if (raw.isValid()) {
            glyphAdvances = raw.advancesForGlyphIndexes(glyphIndexes);
        }
    }
    // The character extra spaces text that brings no advances of its own, rounded to whole
    // device pixels; recorded advances already hold whatever spacing was meant.
    const double extra =
        output.advances.empty() ? double(std::lround(m_dc.charExtra * horizontalScale)) : 0.0;
    for (qsizetype i = 0; i < count; ++i) {
        double advance = 0;
        if (std::size_t(i) < output.advances.size()) {
            advance = output.advances[std::size_t(i)] * horizontalScale;
        } else if (!output.glyphs.empty()) {
            advance = (i < glyphAdvances.size() ? glyphAdvances[i].x() : 0) + extra;
        } else {
            advance = metrics.horizontalAdvance(output.text.at(i));
            if (!output.text.at(i).isHighSurrogate()) { // one extra per character, not per half
                advance += extra;
            }
        }
        positions[std::size_t(i) + 1] = positions[std::size_t(i)] + advance;
    }
    const bool naturalSpacing = output.advances.empty() && extra == 0;
    const double width = naturalSpacing && output.glyphs.empty()
                             ? metrics.horizontalAdvance(output.text)
                             : positions.back();
    double x = 0;
    switch (m_dc.textAlign & TextAlign::HorizontalMask) {
    case TextAlign::Center:
        x = -width / 2;
        break;
    case TextAlign::Right:
        x = -width;
        break;
    default:
        break;
    }
    double y = metrics.ascent();
    switch (m_dc.textAlign & TextAlign::VerticalMask) {
    case TextAlign::Baseline:
        y = 0;
        break;
    case TextAlign::Bottom:
        y = -metrics.descent();
        break;
    default:
        break;
    }
    const QRectF box(x, y - metrics.ascent(), width, metrics.height());
    const double glyphWork =
        double(count) * (double(font.pixelSize()) * font.pixelSize() + kGlyphWork);
    const QTransform toRegion = glyphs * QTransform::fromTranslate(anchor.x(), anchor.y());
    if (spend(toRegion.mapRect(box), 1, glyphWork)) {
        TextRun run;
        run.toRegion = toRegion;
        run.font = font;
        run.colour = m_dc.textColour;
        run.mode = Rop2CompositionMode(m_dc.rop2);
        run.origin = QPointF(x, y);
        if (m_dc.opaqueBackground && !(output.options & Eto::Opaque)) {
            run.background = box;
            run.backgroundColour = m_dc.backgroundColour;
        }
        if ((output.options & Eto::Clipped) && output.rect) {
            run.clip = pictureRect();
        }
        if (!output.glyphs.empty()) {
            if (raw.isValid()) {
                QList<QPointF> at;
                at.reserve(count);
                for (qsizetype i = 0; i < count; ++i) {
                    at.append(QPointF(positions[std::size_t(i)], 0));
                }
                QGlyphRun glyphRun;
                glyphRun.setRawFont(raw);
                glyphRun.setGlyphIndexes(glyphIndexes);
                glyphRun.setPositions(at);
                glyphRun.setUnderline(m_dc.font.underline);
                glyphRun.setStrikeOut(m_dc.font.strikeOut);
                run.glyphs = glyphRun;
            }
        } else if (naturalSpacing) {
            run.pieces.push_back({0.0, output.text});
        } else {
            run.pieces.reserve(std::size_t(count));
            for (qsizetype i = 0; i < count; ++i) {
                const QChar c = output.text.at(i);
                if (c.isLowSurrogate()) {
                    continue;
                }
                run.pieces.push_back(
                    {positions[std::size_t(i)],
                     c.isHighSurrogate() && i + 1 < count ? output.text.mid(i, 2) : QString(c)});
            }
        }
        m_raster.text(run, m_work);
    }
    if (fromCurrent && horizontalScale > 0) {
        m_dc.position.rx() += width / horizontalScale;
    }
}

} // namespace lumadesk
