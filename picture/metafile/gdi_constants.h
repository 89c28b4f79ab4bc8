#pragma once

#include <QtGlobal>
#include <cstdint>

// The numbers Windows GDI gives its modes, styles and flags, as metafile records carry them.
// Records are read as plain integers and cast to these enums; a value the player does not
// know keeps its number and falls to each switch's default.
namespace lumadesk {

// Windows' logical inch on the screen: metafile sizes in inches or millimetres become pixels
// at this resolution.
inline constexpr double kScreenDpi = 96;

// Object handles with this bit set name a stock object (EMF).
inline constexpr quint32 kStockObjectBit = 0x80000000;

enum class MapMode : int {
    Text = 1,
    LoMetric = 2,
    HiMetric = 3,
    LoEnglish = 4,
    HiEnglish = 5,
    Twips = 6,
    Isotropic = 7,
    Anisotropic = 8,
};

enum class WorldTransformMode : int {
    Identity = 1,
    LeftMultiply = 2,
    RightMultiply = 3,
    Set = 4,
};

enum class StockObject : quint32 {
    WhiteBrush = 0,
    LightGreyBrush = 1,
    GreyBrush = 2,
    DarkGreyBrush = 3,
    BlackBrush = 4,
    NullBrush = 5,
    WhitePen = 6,
    BlackPen = 7,
    NullPen = 8,
    OemFixedFont = 10,
    AnsiFixedFont = 11,
    AnsiVariableFont = 12,
    SystemFont = 13,
    DeviceDefaultFont = 14,
    DefaultPalette = 15,
    SystemFixedFont = 16,
    DefaultGuiFont = 17,
};

// A pen's style word: the line style in the low bits, end cap and join in their own fields.
namespace PenStyle {
enum : int {
    Solid = 0,
    Dash = 1,
    Dot = 2,
    DashDot = 3,
    DashDotDot = 4,
    Null = 5,
    InsideFrame = 6,
    StyleMask = 0x000F,
    EndCapRound = 0x0000,
    EndCapSquare = 0x0100,
    EndCapFlat = 0x0200,
    EndCapMask = 0x0F00,
    JoinRound = 0x0000,
    JoinBevel = 0x1000,
    JoinMiter = 0x2000,
    JoinMask = 0xF000,
};
} // namespace PenStyle

enum class BrushStyle : int {
    Solid = 0,
    Null = 1,
    Hatched = 2,
    Pattern = 3,
    Indexed = 4,
    DibPattern = 5,
    DibPatternPt = 6,
};

enum class HatchStyle : int {
    Horizontal = 0,
    Vertical = 1,
    ForwardDiagonal = 2,
    BackwardDiagonal = 3,
    Cross = 4,
    DiagonalCross = 5,
};

// ExtTextOut options.
namespace Eto {
enum : quint32 {
    Opaque = 0x0002,
    Clipped = 0x0004,
    GlyphIndex = 0x0010,
    NoRect = 0x0100,     // EMR_SMALLTEXTOUT: no clip rectangle in the record
    SmallChars = 0x0200, // EMR_SMALLTEXTOUT: one byte per character
    Pdy = 0x2000,
};
} // namespace Eto

// SetTextAlign flags: the update-current-position bit, then horizontal and vertical fields.
namespace TextAlign {
enum : int {
    UpdateCp = 1,
    Left = 0,
    Right = 2,
    Center = 6,
    HorizontalMask = 6,
    Top = 0,
    Bottom = 8,
    Baseline = 24,
    VerticalMask = 24,
};
} // namespace TextAlign

enum class BackgroundMode : int {
    Transparent = 1,
    Opaque = 2,
};

enum class PolyFillMode : int {
    Alternate = 1,
    Winding = 2,
};

// GM_COMPATIBLE leaves a figure's right and bottom edge out and keeps text upright;
// GM_ADVANCED includes the edges and turns text with the world transform.
enum class GraphicsMode : int {
    Compatible = 1,
    Advanced = 2,
};

enum class ArcDirection : int {
    CounterClockwise = 1,
    Clockwise = 2,
};

// Binary raster operations of lines and fills (SetROP2).
enum class Rop2 : int {
    Black = 1,
    NotMergePen = 2,
    MaskNotPen = 3,
    NotCopyPen = 4,
    MaskPenNot = 5,
    Not = 6,
    XorPen = 7,
    NotMaskPen = 8,
    MaskPen = 9,
    NotXorPen = 10,
    Nop = 11,
    MergeNotPen = 12,
    CopyPen = 13,
    MergePenNot = 14,
    MergePen = 15,
    White = 16,
};

// Ternary raster operations (blits): the truth table byte, bits 16-23 of the record's ROP.
namespace Rop3 {
enum : std::uint8_t {
    Blackness = 0x00,
    NotSrcCopy = 0x33,
    SrcErase = 0x44,
    DstInvert = 0x55,
    PatInvert = 0x5A,
    SrcInvert = 0x66,
    SrcAnd = 0x88,
    Destination = 0xAA,
    PsdPxax = 0xB8,
    MergeCopy = 0xC0,
    SrcCopy = 0xCC,
    DspDxax = 0xE2,
    SrcPaint = 0xEE,
    PatCopy = 0xF0,
    Whiteness = 0xFF,
};
} // namespace Rop3

// The whole ROP word of a plain copy, as blit records carry it.
inline constexpr quint32 kSrcCopyRop = 0x00CC0020;

// How a new clip area combines with the current one.
enum class RegionMode : int {
    And = 1,
    Or = 2,
    Xor = 3,
    Diff = 4,
    Copy = 5,
};

// A region mode from a record; anything unknown replaces, as RGN_COPY does.
constexpr RegionMode RegionModeOf(qint32 mode) {
    return mode >= 1 && mode <= 5 ? RegionMode(mode) : RegionMode::Copy;
}

enum class StretchMode : int {
    BlackOnWhite = 1,
    WhiteOnBlack = 2,
    ColorOnColor = 3,
    Halftone = 4,
};

enum class GradientMode : quint32 {
    RectHorizontal = 0,
    RectVertical = 1,
    Triangle = 2,
};

// EMR_POLYDRAW point types.
namespace PointType {
enum : quint8 {
    CloseFigure = 1,
    LineTo = 2,
    BezierTo = 4,
    MoveTo = 6,
};
} // namespace PointType

} // namespace lumadesk
