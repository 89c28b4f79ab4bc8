/*
 * Builds a set of test JPEGs with known damage and writes them to a folder, each paired with the
 * error number a whole decode should give. One sample picture is decoded to pixels and encoded
 * again by cjpeg in three variants. The helpers then find a position by walking the header
 * segments or searching the bytes, and cut, insert or change bytes there. Problems on the way are
 * recorded as test failures without stopping, so the list is still returned.
 */
#include "tests/unit/picture/broken_jpegs.h"

#include "tests/unit/picture/test_files.h"

#include <QByteArray>
#include <QFile>
#include <cstdlib>
#include <gtest/gtest.h>
#include <jpeglib.h>
// jpeglib.h first: jerror.h needs its types.
#include <jerror.h>

namespace lumadesk::test {
namespace {

constexpr uchar kSos = 0xDA;

// The header segment with this marker, and where the segment after it starts.
QByteArray Segment(const QByteArray& jpeg, uchar marker, qsizetype* after = nullptr) {
    // Past the two-byte start-of-image marker, which has no length field.
    qsizetype at = 2;
    while (at + 4 <= jpeg.size() && uchar(jpeg[at]) == 0xFF) {
        // A segment's length is big-endian and counts its own two bytes but not the marker: FF C4
        // 00 13 spans 2 + 19 = 21 bytes.
        const qsizetype end = at + 2 + (uchar(jpeg[at + 2]) << 8 | uchar(jpeg[at + 3]));
        if (uchar(jpeg[at + 1]) == marker) {
            if (after) {
                *after = end;
            }
            return jpeg.mid(at, end - at);
        }
        at = end;
    }
    // `after` is written only on a match, so a caller whose marker is missing goes on with the
    // offset it passed in.
    ADD_FAILURE() << "no marker " << int(marker);
    return {};
}

// The file with `inserted` between its compressed data and its end-of-image marker.
QByteArray BeforeTheEnd(const QByteArray& jpeg, const QByteArray& inserted) {
    EXPECT_TRUE(jpeg.endsWith("\xff\xd9"));
    return jpeg.left(jpeg.size() - 2) + inserted + QByteArray("\xff\xd9", 2);
}

// The file with `inserted` halfway into its compressed data, between two whole bytes.
QByteArray InsideTheScan(const QByteArray& jpeg, const QByteArray& inserted) {
    qsizetype start = 0;
    Segment(jpeg, kSos, &start);
    qsizetype at = (start + jpeg.size()) / 2;
    // A 0xFF just before the cut opens a stuffed FF 00 pair or a marker. Inserting after it would
    // split the pair and change the meaning of both halves, so the cut moves on.
    while (uchar(jpeg[at - 1]) == 0xFF) {
        ++at;
    }
    return jpeg.left(at) + inserted + jpeg.mid(at);
}

// The fifth restart marker numbered as the one four further on.
QByteArray RestartOutOfOrder(QByteArray jpeg) {
    qsizetype at = 0;
    Segment(jpeg, kSos, &at);
    for (int seen = 0; at + 1 < jpeg.size(); ++at) {
        const uchar code = uchar(jpeg[at + 1]);
        if (uchar(jpeg[at]) == 0xFF && code >= 0xD0 && code <= 0xD7 && ++seen == 5) {
            // Restart numbers run from 0 to 7 and wrap: the fifth marker is normally 0xD4, and (4
            // + 4) & 7 = 0 turns it into 0xD0.
            jpeg[at + 1] = char(0xD0 + ((code - 0xD0 + 4) & 7));
            return jpeg;
        }
    }
    ADD_FAILURE() << "no fifth restart marker";
    return jpeg;
}

// The third scan's spectral end past the block's 64 coefficients.
QByteArray BadThirdScan(QByteArray jpeg) {
    // One before the start, so that the first search begins at byte 0.
    qsizetype at = -1;
    for (int scan = 0; scan < 3; ++scan) {
        at = jpeg.indexOf(QByteArray("\xff\xda", 2), at + 1);
        EXPECT_GT(at, 0);
    }
    const int components = uchar(jpeg[at + 4]);
    // After the marker and the length come the component count, two bytes for each component, then
    // the spectral start and end. With one component the end is at + 8. The last valid index is
    // 63, so 64 is one too far.
    jpeg[at + 4 + 1 + 2 * components + 1] = 64;
    return jpeg;
}

std::string Write(const QTemporaryDir& folder, const std::string& name, const QByteArray& bytes) {
    const std::string path = folder.filePath(QString::fromStdString(name + ".jpg")).toStdString();
    QFile file(QString::fromStdString(path));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size()) << path;
    return path;
}

QByteArray Cjpeg(const QTemporaryDir& folder, const std::string& pixels,
                 const std::string& options) {
    // The next call writes over this file, so its bytes are read into memory before returning.
    const std::string out = folder.filePath("cjpeg.jpg").toStdString();
    const std::string command =
        std::string(LUMADESK_CJPEG) + " " + options + " -outfile '" + out + "' '" + pixels + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    QFile file(QString::fromStdString(out));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

std::vector<BrokenJpeg> WriteBrokenJpegs(const QTemporaryDir& folder) {
    const QByteArray flower = ReadImageFile("pillow/flower.jpg");
    const std::string pixels = folder.filePath("flower.ppm").toStdString();
    DjpegOutput(ImagePath("pillow/flower.jpg"), "-ppm").save(QString::fromStdString(pixels), "PPM");
    const QByteArray restarts = Cjpeg(folder, pixels, "-restart 1");
    const QByteArray progressive = Cjpeg(folder, pixels, "-progressive");
    const QByteArray grey = Cjpeg(folder, pixels, "-grayscale");
    // A Huffman table whose code counts add up past 256 codes.
    const QByteArray badTable = QByteArray("\xff\xc4\x00\x13\x00", 5) + QByteArray(16, '\xff');

    const struct {
        const char* name;
        QByteArray bytes;
        int error;
        bool greyscale;
    } files[] = {
        {"clean", flower, 0, false},
        {"second_scan_after_the_data", BeforeTheEnd(flower, Segment(flower, kSos)),
         JERR_EOI_EXPECTED, false},
        {"bad_table_after_the_data", BeforeTheEnd(flower, badTable), JERR_BAD_HUFF_TABLE, false},
        {"frame_header_inside_the_data", InsideTheScan(flower, Segment(flower, 0xC0)),
         JERR_SOF_DUPLICATE, false},
        {"truncated", flower.left(flower.size() * 6 / 10), 0, false},
        {"restart_marker_where_none_belongs", InsideTheScan(flower, QByteArray("\xff\xd3", 2)), 0,
         false},
        {"restart_out_of_order", RestartOutOfOrder(restarts), 0, false},
        {"progressive_bad_third_scan", BadThirdScan(progressive), JERR_BAD_PROGRESSION, false},
        {"greyscale_clean", grey, 0, true},
        {"greyscale_second_scan_after_the_data", BeforeTheEnd(grey, Segment(grey, kSos)),
         JERR_EOI_EXPECTED, true},
    };
    std::vector<BrokenJpeg> written;
    for (const auto& file : files) {
        written.push_back(
            {file.name, Write(folder, file.name, file.bytes), file.error, file.greyscale});
    }
    return written;
}

} // namespace lumadesk::test
