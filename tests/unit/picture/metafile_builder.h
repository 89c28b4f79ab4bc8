#pragma once

#include <QByteArray>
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

// Little-endian appends for record bodies.
void AppendU16(QByteArray& bytes, std::uint16_t value);
void AppendU32(QByteArray& bytes, std::uint32_t value);

} // namespace lumadesk::test
