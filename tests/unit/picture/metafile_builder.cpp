/*
 * Builds small EMF and WMF files in memory for tests. Calls on a builder serialise records at once
 * into a list, in call order, and return the builder so that calls chain; bytes() then puts a
 * header before the list and an end record after it, filling in the totals only then. The shaped
 * calls, such as rectangles, text and blits, lay out a body and hand it to record(), which adds
 * the type and size. Nothing is checked against the formats, so a test can also write malformed
 * records. Since bytes() leaves the builder unchanged, it can be called again after more records.
 */
#include "tests/unit/picture/metafile_builder.h"

#include <cstring>

namespace lumadesk::test {

// Writes the low byte first by shifting, so the result does not depend on the host's byte order.
void AppendU16(QByteArray& bytes, std::uint16_t value) {
    bytes.append(char(value & 0xff));
    bytes.append(char(value >> 8));
}

void AppendU32(QByteArray& bytes, std::uint32_t value) {
    AppendU16(bytes, std::uint16_t(value & 0xffff));
    AppendU16(bytes, std::uint16_t(value >> 16));
}

// The handle count goes into the header as given, and the slots that records use are not checked
// against it. EMF counts slot 0, reserved for the metafile itself, so the default of 8 leaves
// slots 1 to 7.
EmfBuilder::EmfBuilder(int width, int height, int handles)
    : m_width(width), m_height(height), m_handles(handles) {}

EmfBuilder& EmfBuilder::record(std::uint32_t type, const QByteArray& body) {
    QByteArray record;
    AppendU32(record, type);
    // The size counts the type and size words too: a select record with its one-word body says 12.
    // The body is not padded here, so a caller passing raw bytes must bring a multiple of four to
    // keep the next record aligned.
    AppendU32(record, std::uint32_t(8 + body.size()));
    record.append(body);
    m_records.push_back(record);
    return *this;
}

EmfBuilder& EmfBuilder::record(std::uint32_t type, std::initializer_list<std::int32_t> words) {
    QByteArray body;
    for (const std::int32_t word : words) {
        AppendU32(body, std::uint32_t(word));
    }
    return record(type, body);
}

EmfBuilder& EmfBuilder::solidBrush(std::uint32_t slot, std::uint32_t colourRef) {
    return record(39, {std::int32_t(slot), 0, std::int32_t(colourRef), 0});
}

EmfBuilder& EmfBuilder::select(std::uint32_t slot) {
    return record(37, {std::int32_t(slot)});
}

EmfBuilder& EmfBuilder::rectangle(int left, int top, int right, int bottom) {
    return record(43, {left, top, right, bottom});
}

EmfBuilder& EmfBuilder::withDib(std::uint32_t type, std::initializer_list<std::int32_t> before,
                                const QByteArray& infoHeader, const QByteArray& bits,
                                std::initializer_list<std::int32_t> after) {
    QByteArray body;
    for (const std::int32_t word : before) {
        AppendU32(body, std::uint32_t(word));
    }
    // Offsets count from the start of the record, so this adds the 8 bytes of type and size, the
    // fields so far, the four offset words and the fields after them. It must be taken before
    // those words are appended, as body grows with them. For stretchBlit that is 8 + 76 + 16 + 8 =
    // 108, and with a 40-byte info header the bits start at 148.
    const auto headerAt = std::uint32_t(8 + body.size() + 16 + 4 * after.size());
    AppendU32(body, headerAt);
    AppendU32(body, std::uint32_t(infoHeader.size()));
    AppendU32(body, headerAt + std::uint32_t(infoHeader.size()));
    AppendU32(body, std::uint32_t(bits.size()));
    for (const std::int32_t word : after) {
        AppendU32(body, std::uint32_t(word));
    }
    body.append(infoHeader);
    body.append(bits);
    // The bits' size is already written, so this padding counts in the record's size but not in
    // the bitmap's.
    while (body.size() % 4 != 0) {
        body.append('\0');
    }
    return record(type, body);
}

EmfBuilder& EmfBuilder::stretchBlit(std::uint32_t type, int x, int y, int width, int height,
                                    std::uint32_t ropOrBlend, const QByteArray& infoHeader,
                                    const QByteArray& bits, int sourceWidth, int sourceHeight) {
    constexpr std::int32_t kOne = 0x3F800000; // 1.0f
    // The bounds include their last pixel, hence the - 1: a blit 32 wide from 46 ends at 77. The
    // six words from the first kOne are an identity source transform.
    return withDib(type,
                   {x, y, x + width - 1, y + height - 1, x, y, width, height,
                    std::int32_t(ropOrBlend), 0, 0, kOne, 0, 0, kOne, 0, 0, 0, 0},
                   infoHeader, bits, {sourceWidth, sourceHeight});
}

EmfBuilder& EmfBuilder::font(std::uint32_t slot, int height, int escapement, const QString& face) {
    QByteArray body;
    // Slot, then LOGFONTW: height, width, escapement, orientation, weight, eight bytes of
    // style, character set and precision flags, and the face in 32 UTF-16 units.
    for (const std::int32_t word :
         {std::int32_t(slot), height, 0, escapement, escapement, 400, 0, 0}) {
        AppendU32(body, std::uint32_t(word));
    }
    for (int i = 0; i < 32; ++i) {
        // A shorter face is filled up with zeros; one of 32 units or more is cut and has no
        // terminating zero.
        AppendU16(body, i < face.size() ? face.at(i).unicode() : 0);
    }
    return record(82, body);
}

EmfBuilder& EmfBuilder::textOut(int x, int y, const QString& text, std::uint32_t options,
                                const QRect& box, std::uint32_t graphicsMode,
                                const std::vector<std::int32_t>& advances) {
    constexpr std::int32_t kOne = 0x3F800000; // 1.0f
    // The 8 bytes of type and size plus the 17 words written below; adding or removing a field
    // there must change this too.
    constexpr std::int32_t kStringAt = 76;
    // The advances start at the first multiple of four after the string: "Hi" takes 4 bytes and
    // puts them at 80, three characters take 6 and put them at 84. Without advances the offset is
    // 0.
    const auto advancesAt =
        advances.empty() ? 0 : std::int32_t(kStringAt + (text.size() * 2 + 3) / 4 * 4);
    QByteArray body;
    // Bounds, the graphics mode, the two scales, then EMRTEXT: reference, count, string
    // offset, options and their rectangle (a null QRect writes zeros), advances offset.
    for (const std::int32_t word :
         {0, 0, m_width - 1, m_height - 1, std::int32_t(graphicsMode), kOne, kOne, x, y,
          std::int32_t(text.size()), kStringAt, std::int32_t(options), box.left(), box.top(),
          box.right() + 1, box.bottom() + 1, advancesAt}) {
        AppendU32(body, std::uint32_t(word));
    }
    for (const QChar c : text) {
        AppendU16(body, c.unicode());
    }
    // Has to round up just as advancesAt did, or the offset would miss the first advance.
    while (body.size() % 4 != 0) {
        body.append('\0');
    }
    for (const std::int32_t advance : advances) {
        AppendU32(body, std::uint32_t(advance));
    }
    return record(84, body);
}

EmfBuilder& EmfBuilder::maskBlit(int x, int y, int width, int height, std::uint32_t rop4,
                                 int sourceX, const QByteArray& sourceHeader,
                                 const QByteArray& sourceBits, int maskX, int maskY,
                                 const QByteArray& maskHeader, const QByteArray& maskBits) {
    constexpr std::int32_t kOne = 0x3F800000; // 1.0f
    constexpr std::uint32_t kEmrMaskBlt = 78;
    QByteArray body;
    for (const std::int32_t word : {x, y, x + width - 1, y + height - 1, x, y, width, height,
                                    std::int32_t(rop4), sourceX, 0, kOne, 0, 0, kOne, 0, 0, 0, 0}) {
        AppendU32(body, std::uint32_t(word));
    }
    // The two bitmaps' offsets, the mask origin and usage: 11 words, then the bitmaps.
    const auto at = std::uint32_t(8 + body.size() + 11 * 4);
    const auto sourceSize = std::uint32_t(sourceHeader.size());
    // The mask follows the source bits with no padding between them, so its offset is a plain sum.
    // The source header lies at 8 + 76 + 44 = 128; with a 40-byte header and 8 bytes of bits, the
    // mask header lies at 176.
    const auto maskAt = at + sourceSize + std::uint32_t(sourceBits.size());
    for (const std::uint32_t word :
         {at, sourceSize, at + sourceSize, std::uint32_t(sourceBits.size()), std::uint32_t(maskX),
          std::uint32_t(maskY), 0u, maskAt, std::uint32_t(maskHeader.size()),
          maskAt + std::uint32_t(maskHeader.size()), std::uint32_t(maskBits.size())}) {
        AppendU32(body, word);
    }
    // The order must match the offsets above; only the end of the record is padded.
    body += sourceHeader + sourceBits + maskHeader + maskBits;
    while (body.size() % 4 != 0) {
        body.append('\0');
    }
    return record(kEmrMaskBlt, body);
}

// Zero stands for the real count, so a count of zero cannot be declared. The byte total in the
// header stays the real one.
EmfBuilder& EmfBuilder::declaredRecords(std::uint32_t count) {
    m_declaredRecords = count;
    return *this;
}

QByteArray EmfBuilder::bytes() const {
    // A reference device of 96 pixels per inch: 1 pixel = 2540/96 hundredths of a millimetre,
    // so the frame in hundredths of a millimetre gives back width x height pixels.
    constexpr int kDevicePixels = 960;
    constexpr int kDeviceMm = 254;
    QByteArray header;
    AppendU32(header, 1);
    AppendU32(header, 88);
    for (const int value : {0, 0, m_width - 1, m_height - 1}) {
        AppendU32(header, std::uint32_t(value));
    }
    // The division truncates: 200 pixels give 5291, which is about 199.97 pixels on the reference
    // device before rounding.
    for (const int value : {0, 0, m_width * 2540 / 96, m_height * 2540 / 96}) {
        AppendU32(header, std::uint32_t(value));
    }
    AppendU32(header, 0x464D4520);
    AppendU32(header, 0x10000);
    // The 88-byte header and the 20-byte end record, neither of which is in m_records. They are
    // also the 2 added to the record count, so a file with one 12-byte record says 120 bytes and 3
    // records.
    qsizetype total = 88 + 20;
    for (const QByteArray& record : m_records) {
        total += record.size();
    }
    AppendU32(header, std::uint32_t(total));
    AppendU32(header, m_declaredRecords ? m_declaredRecords : std::uint32_t(m_records.size() + 2));
    AppendU16(header, std::uint16_t(m_handles));
    AppendU16(header, 0);
    AppendU32(header, 0);
    AppendU32(header, 0);
    AppendU32(header, 0);
    for (const int value : {kDevicePixels, kDevicePixels, kDeviceMm, kDeviceMm}) {
        AppendU32(header, std::uint32_t(value));
    }
    QByteArray file = header;
    for (const QByteArray& record : m_records) {
        file.append(record);
    }
    // The end record carries its size twice, second and last, so that it can also be found from
    // the end of the file.
    for (const std::uint32_t value : {14u, 20u, 0u, 16u, 20u}) {
        AppendU32(file, value);
    }
    return file;
}

// The size field stays 40 whatever follows, while the returned array includes the table: two
// colours make it 48 bytes, and that is the header size withDib writes. A negative height passes
// through as two's complement, which marks a top-down bitmap.
QByteArray InfoHeader(int width, int height, int bitCount, std::uint32_t compression,
                      std::initializer_list<std::uint32_t> tableOrMasks) {
    QByteArray header;
    AppendU32(header, 40);
    AppendU32(header, std::uint32_t(width));
    AppendU32(header, std::uint32_t(height));
    AppendU16(header, 1);
    AppendU16(header, std::uint16_t(bitCount));
    AppendU32(header, compression);
    for (int i = 0; i < 5; ++i) {
        AppendU32(header, 0);
    }
    for (const std::uint32_t value : tableOrMasks) {
        AppendU32(header, value);
    }
    return header;
}

std::int32_t FloatWord(float value) {
    std::int32_t bits;
    // Copying the bytes keeps the bit pattern, where a cast would convert the value: 1.0f becomes
    // 0x3F800000.
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

WmfBuilder::WmfBuilder(int width, int height, bool placeable, int objects)
    : m_width(width), m_height(height), m_placeable(placeable), m_objects(objects) {}

WmfBuilder& WmfBuilder::record(std::uint16_t function, const QByteArray& params) {
    QByteArray record;
    // WMF sizes are in 16-bit words and include the two size words and the function: a rectangle
    // with four parameters says 7.
    AppendU32(record, std::uint32_t(3 + params.size() / 2));
    AppendU16(record, function);
    record.append(params);
    if (params.size() % 2 != 0) {
        record.append('\0');
    }
    m_records.push_back(record);
    return *this;
}

WmfBuilder& WmfBuilder::record(std::uint16_t function, std::initializer_list<std::int16_t> words) {
    QByteArray params;
    for (const std::int16_t word : words) {
        AppendU16(params, std::uint16_t(word));
    }
    return record(function, params);
}

// No slot is written, unlike in EMF: a player puts a new object in the lowest free slot, so the
// order of creation decides the number to select it by.
WmfBuilder& WmfBuilder::solidBrush(std::uint32_t colourRef) {
    QByteArray params;
    AppendU16(params, 0);
    AppendU32(params, colourRef);
    AppendU16(params, 0);
    return record(0x02FC, params);
}

WmfBuilder& WmfBuilder::rectangle(int left, int top, int right, int bottom) {
    // WMF stores a call's parameters last first, so bottom leads and left ends.
    return record(
        0x041B, {std::int16_t(bottom), std::int16_t(right), std::int16_t(top), std::int16_t(left)});
}

QByteArray WmfBuilder::bytes() const {
    QByteArray file;
    if (m_placeable) {
        QByteArray placeable;
        AppendU32(placeable, 0x9AC6CDD7);
        for (const int value : {0, 0, 0, m_width, m_height, 96}) {
            AppendU16(placeable, std::uint16_t(value));
        }
        AppendU32(placeable, 0);
        std::uint16_t checksum = 0;
        // The checksum is the XOR of the ten words before it, so it is appended only after the
        // loop. The uchar casts keep bytes above 0x7F from being sign-extended into the other half
        // of the word.
        for (qsizetype i = 0; i < placeable.size(); i += 2) {
            checksum ^= std::uint16_t(uchar(placeable[i]) | uchar(placeable[i + 1]) << 8);
        }
        AppendU16(placeable, checksum);
        file = placeable;
    }
    // Counted in words: 9 for the header and 3 for the end record. The placeable header is not
    // part of this size.
    qsizetype words = 9 + 3;
    for (const QByteArray& record : m_records) {
        words += record.size() / 2;
    }
    AppendU16(file, 1);
    AppendU16(file, 9);
    AppendU16(file, 0x300);
    AppendU32(file, std::uint32_t(words));
    AppendU16(file, std::uint16_t(m_objects));
    AppendU32(file, 64);
    AppendU16(file, 0);
    for (const QByteArray& record : m_records) {
        file.append(record);
    }
    AppendU32(file, 3);
    AppendU16(file, 0);
    return file;
}

} // namespace lumadesk::test
