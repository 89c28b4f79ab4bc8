#pragma once

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>
#include <optional>
#include <set>
#include <variant>
#include <vector>

namespace lumadesk {

// The drawing state and objects of a Windows device context, played onto a QPainter.
// Metafile records are turned into calls on it; it draws in picture pixels.
struct GdiPen {
    int style = 0; // PS_SOLID
    double width = 0;
    QColor colour = Qt::black;
};

struct GdiBrush {
    int style = 0; // BS_SOLID
    QColor colour = Qt::white;
    int hatch = 0;
    QImage pattern;
};

struct GdiFont {
    int height = 0;
    int escapement = 0;
    int weight = 400;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    QString face;
};

// Palettes and regions take a slot in the object table but draw nothing here.
struct GdiPlaceholder {};

using GdiObject = std::variant<GdiPlaceholder, GdiPen, GdiBrush, GdiFont>;

// Colour as a COLORREF stores it: 0x00BBGGRR.
QColor ColourRef(quint32 value);

class GdiPlayer {
public:
    // deviceToPicture takes device units to picture pixels; devicePixelsPerMm serves the
    // metric mapping modes.
    GdiPlayer(QPainter& painter, QTransform deviceToPicture, QSizeF devicePixelsPerMm,
              int objectSlots);

    // State setters.
    void setMapMode(int mode);
    void setWindowOrg(QPointF origin);
    void setWindowExt(QSizeF extent);
    void setViewportOrg(QPointF origin);
    void setViewportExt(QSizeF extent);
    void offsetWindowOrg(QPointF by);
    void setWorldTransform(const QTransform& world);
    void modifyWorldTransform(const QTransform& by, int mode);
    void setBackgroundMode(int mode) { m_dc.opaqueBackground = mode == 2; }
    void setBackgroundColour(QColor colour) { m_dc.backgroundColour = colour; }
    void setTextColour(QColor colour) { m_dc.textColour = colour; }
    void setTextAlign(int align) { m_dc.textAlign = align; }
    void setPolyFillMode(int mode) {
        m_dc.fillRule = mode == 2 ? Qt::WindingFill : Qt::OddEvenFill;
    }
    void saveDc();
    void restoreDc(int which);
    void intersectClip(const QRectF& logical);
    void setDeviceClip(const std::optional<QPainterPath>& device, bool intersect);

    // Objects: WMF puts a new object in the lowest free slot, EMF names its slot.
    void addObject(GdiObject object);
    void setObject(qint64 slot, GdiObject object);
    void selectObject(qint64 slot);
    void selectStockObject(quint32 index);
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
    void text(QPointF reference, const QString& text, const std::optional<QRectF>& opaqueRect);
    void image(const QRectF& logicalDest, const QImage& image, const QRectF& source);
    void fillRectWithBrush(const QRectF& logical);

    // Paths (EMF).
    void beginPath();
    void endPath() { m_pathOpen = false; }
    void abortPath();
    void closeFigure();
    void fillPath();
    void strokePath();
    void strokeAndFillPath();
    void selectClipPath();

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
        Qt::FillRule fillRule = Qt::OddEvenFill;
        QPointF position;
        int mapMode = 1; // MM_TEXT
        QPointF windowOrg;
        QSizeF windowExt{1, 1};
        QPointF viewportOrg;
        QSizeF viewportExt{1, 1};
        QTransform world;
        std::optional<QPainterPath> clip; // picture pixels
    };

    void draw(const QPainterPath& logical, bool fill, bool stroke);
    void drawMapped(const QPainterPath& mapped, bool fill, bool stroke);
    QPen pen() const;
    QBrush brush() const;
    void applyClip();
    double scale() const;

    QPainter& m_painter;
    QTransform m_deviceToPicture;
    QSizeF m_devicePixelsPerMm;
    DcState m_dc;
    std::vector<DcState> m_saved;
    std::vector<std::optional<GdiObject>> m_objects;
    std::set<qint64> m_freeSlots;
    QPainterPath m_path; // picture pixels
    bool m_pathOpen = false;
};

} // namespace lumadesk
