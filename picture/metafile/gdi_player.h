#pragma once

#include "picture/metafile/clip_region.h"
#include "picture/metafile/gdi_constants.h"
#include "picture/metafile/rasteriser.h"
#include "picture/picture_limits.h"

#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QTransform>
#include <functional>
#include <optional>
#include <set>
#include <variant>
#include <vector>

namespace lumadesk {

// The drawing state and objects of a Windows device context: mapping, objects, saved states
// and the clip as data. Metafile records are turned into calls on it; it lays out what each
// draws and hands that to a rasteriser, in the pixels of the region being drawn.
struct GdiPen {
    int style = PenStyle::Solid;
    double width = 0;
    QColor colour = Qt::black;
};

struct GdiBrush {
    BrushStyle style = BrushStyle::Solid;
    QColor colour = Qt::white;
    HatchStyle hatch = HatchStyle::Horizontal;
    QImage pattern;
    bool monochrome = false; // drawn in the text and background colours
};

struct GdiFont {
    int height = 0;
    int escapement = 0;
    int weight = 400;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    int charset = 1; // DEFAULT_CHARSET
    QString face;
};

// A region as a list of rectangles, in logical units (WMF) or device units (EMF).
struct GdiRegion {
    std::vector<QRect> rects;
    bool device = false;
};

// Palettes take a slot in the object table but draw nothing here.
struct GdiPlaceholder {};

using GdiObject = std::variant<GdiPlaceholder, GdiPen, GdiBrush, GdiFont, GdiRegion>;

// One text output: characters, or glyph indices of the selected font (ETO_GLYPH_INDEX),
// with the optional advance of each in logical units.
struct GdiText {
    QPointF reference;
    QString text;
    std::vector<quint32> glyphs;
    std::vector<double> advances;
    int options = 0;
    std::optional<QRectF> rect;
    // The mode the text was recorded in (EMF text records carry it).
    GraphicsMode mode = GraphicsMode::Compatible;
};

// A blit: the destination in logical units, an optional source bitmap with the part of it
// to use, the raster operation (ROP3 in bits 16-23; MaskBlt's background ROP3 in bits
// 24-31) and an optional mask.
struct GdiBlit {
    QRectF destination;
    QImage source;
    QRectF sourceRect;
    quint32 rop = kSrcCopyRop;
    QImage mask;
};

// Colour as a COLORREF stores it: 0x00BBGGRR.
QColor ColourRef(quint32 value);

class GdiPlayer {
public:
    // deviceToPicture takes device units to picture pixels; devicePixelsPerMm serves the
    // metric mapping modes. The rasteriser draws the region of the picture from `origin` (a
    // picture pixel) on: the player draws in that region's pixels, so a region costs its own
    // size, not the picture's. `work` is what the drawing may spend (its deadline included).
    GdiPlayer(Rasteriser& raster, QTransform deviceToPicture, QSizeF devicePixelsPerMm,
              int objectSlots, QPoint origin = QPoint(), DrawingWork work = DrawingWork());

    // State setters.
    void setMapMode(MapMode mode);
    void setWindowOrg(QPointF origin);
    void setWindowExt(QSizeF extent);
    void setViewportOrg(QPointF origin);
    void setViewportExt(QSizeF extent);
    void offsetWindowOrg(QPointF by);
    void setWorldTransform(const QTransform& world);
    void modifyWorldTransform(const QTransform& by, WorldTransformMode mode);
    // SetBkMode refuses modes other than TRANSPARENT and OPAQUE.
    void setBackgroundMode(BackgroundMode mode) {
        if (mode == BackgroundMode::Transparent || mode == BackgroundMode::Opaque) {
            m_dc.opaqueBackground = mode == BackgroundMode::Opaque;
        }
    }
    void setBackgroundColour(QColor colour) { m_dc.backgroundColour = colour; }
    void setTextColour(QColor colour) { m_dc.textColour = colour; }
    void setTextAlign(int align) { m_dc.textAlign = align; }
    // Logical units added after each character of text that carries no advances.
    void setTextCharacterExtra(int extra) { m_dc.charExtra = extra; }
    void setPolyFillMode(PolyFillMode mode) {
        m_dc.fillRule = mode == PolyFillMode::Winding ? Qt::WindingFill : Qt::OddEvenFill;
    }
    void setRop2(Rop2 rop2) { m_dc.rop2 = rop2; }
    // How figures treat their bounding box's right and bottom edge.
    void setGraphicsMode(GraphicsMode mode) { m_dc.graphicsMode = mode; }
    void setArcDirection(ArcDirection direction) {
        m_dc.clockwise = direction == ArcDirection::Clockwise;
    }
    void scaleWindowExt(double xNum, double xDenom, double yNum, double yDenom);
    void scaleViewportExt(double xNum, double xDenom, double yNum, double yDenom);
    void offsetViewportOrg(QPointF by) { m_dc.viewportOrg += by; }
    void saveDc();
    void restoreDc(int which);

    // Clipping. Rectangles and offsets in logical units, regions in their own units.
    void intersectClip(const QRectF& logical);
    void excludeClip(const QRectF& logical);
    void offsetClip(QPointF logical);
    void selectClipRegion(const std::optional<GdiRegion>& region, ClipArea::Combine mode);
    void selectClipRegionObject(qint64 slot);

    // Objects: WMF puts a new object in the lowest free slot, EMF names its slot.
    void addObject(GdiObject object);
    void setObject(qint64 slot, GdiObject object);
    void selectObject(qint64 slot);
    void selectStockObject(StockObject object);
    void deleteObject(qint64 slot);

    // Drawing in logical units.
    void moveTo(QPointF point);
    void lineTo(QPointF point);
    void polyline(const QPolygonF& points);
    void polylineTo(const QPolygonF& points);
    void polyBezier(const QPolygonF& points, bool fromCurrent);
    void polygons(const std::vector<QPolygonF>& polygons);
    void rectangle(const QRectF& rect);
    void roundRect(const QRectF& rect, QSizeF corner);
    void ellipse(const QRectF& rect);
    enum class ArcKind { Arc, Chord, Pie };
    void arc(const QRectF& rect, QPointF start, QPointF end, ArcKind kind);
    void angleArc(QPointF centre, double radius, double start, double sweep);
    void arcTo(const QRectF& rect, QPointF start, QPointF end);
    void polyDraw(const QPolygonF& points, const std::vector<quint8>& types);
    void setPixel(QPointF point, QColor colour);
    void text(const GdiText& text);
    void blit(const GdiBlit& blit);
    void gradientRect(const QRectF& logical, QColor from, QColor to, bool vertical);
    void gradientTriangle(const QPolygonF& logical, const QColor colours[3]);

    // Regions: the object in a slot (WMF) or a region given in the record (EMF).
    std::optional<GdiRegion> regionObject(qint64 slot) const;
    std::optional<GdiBrush> brushObject(qint64 slot) const;
    void fillRegion(const GdiRegion& region, const std::optional<GdiBrush>& brush);
    void frameRegion(const GdiRegion& region, const std::optional<GdiBrush>& brush, QSizeF size);
    void invertRegion(const GdiRegion& region);

    // The font selected now (its character set decodes single-byte text).
    const GdiFont& font() const { return m_dc.font; }

    // Drawing stops once the picture's work (pixels painted by their cost, region pieces,
    // glyphs) is spent; the player reports it so a caller can stop reading records.
    bool workSpent() const { return m_work.spent(); }

    // Paths (EMF).
    void beginPath();
    void endPath() { m_pathOpen = false; }
    void abortPath();
    void closeFigure();
    void fillPath();
    void strokePath();
    void strokeAndFillPath();
    void selectClipPath(RegionMode mode);

    QTransform transform() const;

private:
    struct DcState {
        GdiPen pen;
        GdiBrush brush;
        GdiFont font;
        QColor textColour = Qt::black;
        QColor backgroundColour = Qt::white;
        bool opaqueBackground = true;
        int textAlign = 0;
        int charExtra = 0;
        Qt::FillRule fillRule = Qt::OddEvenFill;
        QPointF position;
        MapMode mapMode = MapMode::Text;
        QPointF windowOrg;
        QSizeF windowExt{1, 1};
        QPointF viewportOrg;
        QSizeF viewportExt{1, 1};
        QTransform world;
        Rop2 rop2 = Rop2::CopyPen;
        bool clockwise = false;
        GraphicsMode graphicsMode = GraphicsMode::Compatible; // GDI's default
        std::optional<ClipArea> clip;                         // picture pixels
    };

    void draw(const QPainterPath& logical, bool fill, bool stroke);
    // A figure inside a bounding box (Rectangle, Ellipse, RoundRect, Chord, Pie): the box's
    // corners on whole pixels, less its right and bottom edge in GM_COMPATIBLE; `shape`
    // builds the figure's path in picture pixels from that box.
    // `shape` gets the box, the map of logical points into its space, and whether that map
    // mirrors them.
    using BoxShape = std::function<QPainterPath(const QRectF&, const QTransform&, bool)>;
    void drawInBox(const QRectF& logical, bool fill, const BoxShape& shape);
    void drawMapped(const QPainterPath& mapped, bool fill, bool stroke);
    // The paper a hatched brush leaves between its lines: the background colour when opaque.
    std::optional<QColor> hatchPaper() const;
    QPen pen() const;
    QBrush brush() const;
    QBrush brushOf(const GdiBrush& brush) const;
    void applyClip();
    void combineClip(const ClipArea& area, ClipArea::Combine mode);
    ClipArea logicalArea(const QRectF& logical) const;
    std::optional<QRegion> pictureRegion(const GdiRegion& region);
    double scale() const;
    QRect canvasRect() const;
    QRect clipReach() const;
    // Takes a drawing's work from the picture's: the pixels of its area within the canvas
    // times `factor`, plus `extra`. False, and nothing more is drawn, when it does not fit.
    bool spend(const QRectF& pictureArea, double factor = 1, double extra = 0);
    void fillPieces(const QRegion& pixels, const QBrush& fill,
                    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver);
    void blitThroughPixels(RasterBlit raster);
    QPainterPath arcPath(const QRectF& box, QPointF start, QPointF end, bool mirrored) const;

    Rasteriser& m_raster;
    QTransform m_deviceToPicture; // to the device's pixels, m_origin taken off
    QSizeF m_devicePixelsPerMm;
    DcState m_dc;
    std::vector<DcState> m_saved;
    std::vector<std::optional<GdiObject>> m_objects;
    std::set<qint64> m_freeSlots;
    QPainterPath m_path; // picture pixels
    bool m_pathOpen = false;
    DrawingWork m_work;
};

} // namespace lumadesk
