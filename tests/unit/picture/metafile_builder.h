#pragma once

#include <QByteArray>
#include <QRect>
#include <QString>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace lumadesk::test {

// Little metafiles written record by record, so a test draws exactly the case it checks.
// Logical units are picture pixels: the EMF's frame and reference device are set up so that
// one device unit is one pixel, and the WMF is placeable at 96 units per inch.
class EmfBuilder {
public:
    EmfBuilder(int width, int height, int handles = 8);
    // Any record: its type and the 32-bit words after the type and size.
    EmfBuilder& record(std::uint32_t type, std::initializer_list<std::int32_t> words);
    EmfBuilder& record(std::uint32_t type, const QByteArray& body);
    EmfBuilder& solidBrush(std::uint32_t slot, std::uint32_t colourRef);
    EmfBuilder& select(std::uint32_t slot);
    EmfBuilder& rectangle(int left, int top, int right, int bottom);
    // A record with one embedded DIB: the fields before the DIB's four offset words, the
    // offsets (info header, then bits), the fields after them, then the DIB itself.
    EmfBuilder& withDib(std::uint32_t type, std::initializer_list<std::int32_t> before,
                        const QByteArray& infoHeader, const QByteArray& bits,
                        std::initializer_list<std::int32_t> after = {});
    // EMR_STRETCHBLT-shaped blits (EMR_ALPHABLEND too): destination, the ROP or blend
    // function, and a source bitmap of the given extent from its origin.
    EmfBuilder& stretchBlit(std::uint32_t type, int x, int y, int width, int height,
                            std::uint32_t ropOrBlend, const QByteArray& infoHeader,
                            const QByteArray& bits, int sourceWidth, int sourceHeight);
    // EMR_EXTCREATEFONTINDIRECTW: a font of the given height (negative: the characters'
    // height) and escapement in tenths of a degree, in the face given (empty: the default).
    EmfBuilder& font(std::uint32_t slot, int height, int escapement, const QString& face = {});
    // EMR_EXTTEXTOUTW: the text at the reference point with the ETO options and their
    // rectangle (right and bottom exclusive), recorded in the graphics mode given, with the
    // advance words given (none: no advances).
    EmfBuilder& textOut(int x, int y, const QString& text, std::uint32_t options = 0,
                        const QRect& box = {}, std::uint32_t graphicsMode = 1,
                        const std::vector<std::int32_t>& advances = {});
    // EMR_MASKBLT: destination, the ROP4 (foreground ROP3 in its low word, background ROP3
    // in its high byte), the source read from (sourceX, 0) and the monochrome mask from its
    // origin; the mask's 1 bits take the foreground operation.
    EmfBuilder& maskBlit(int x, int y, int width, int height, std::uint32_t rop4, int sourceX,
                         const QByteArray& sourceHeader, const QByteArray& sourceBits, int maskX,
                         int maskY, const QByteArray& maskHeader, const QByteArray& maskBits);
    // EMR_HEADER's record count, written as given (the real count by default).
    EmfBuilder& declaredRecords(std::uint32_t count);
    QByteArray bytes() const;

private:
    int m_width;
    int m_height;
    int m_handles;
    std::uint32_t m_declaredRecords = 0;
    std::vector<QByteArray> m_records;
};

class WmfBuilder {
public:
    // placeable false: no placeable header and no window records, so nothing gives the size.
    WmfBuilder(int width, int height, bool placeable = true, int objects = 8);
    WmfBuilder& record(std::uint16_t function, std::initializer_list<std::int16_t> words);
    WmfBuilder& record(std::uint16_t function, const QByteArray& params);
    WmfBuilder& solidBrush(std::uint32_t colourRef);
    WmfBuilder& rectangle(int left, int top, int right, int bottom);
    QByteArray bytes() const;

private:
    int m_width;
    int m_height;
    bool m_placeable;
    int m_objects;
    std::vector<QByteArray> m_records;
};

// A BITMAPINFOHEADER with its colour table or masks after it.
QByteArray InfoHeader(int width, int height, int bitCount, std::uint32_t compression = 0,
                      std::initializer_list<std::uint32_t> tableOrMasks = {});

// A float's bits as a record word.
std::int32_t FloatWord(float value);

// Little-endian appends for record bodies.
void AppendU16(QByteArray& bytes, std::uint16_t value);
void AppendU32(QByteArray& bytes, std::uint32_t value);

} // namespace lumadesk::test
