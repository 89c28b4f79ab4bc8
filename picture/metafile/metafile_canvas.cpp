/*
 * Charges a load's pixel budget for the canvas and for a copy of the records, and answers either
 * refusal with the one failure InvalidMetafile builds.
 */
#include "picture/metafile/metafile_canvas.h"

#include "base/failure.h"
#include "picture/picture_limits.h"

#include <algorithm>

namespace lumadesk {

Failure InvalidMetafile() {
    return Failure("Metafile is not valid");
}

void TakeMetafileCanvas(QSize size, PixelBudget& budget) {
    if (size.width() <= 0 || size.height() <= 0 || !budget.take(size.width(), size.height(), 4) ||
        !budget.takePictureDrawing(size.width(), size.height())) {
        throw InvalidMetafile();
    }
}

QByteArray CheckedRecords(const QByteArray& file, qsizetype at, RecordFraming framing,
                          PixelBudget& budget) {
    const ByteReader reader(file);
    // Starting from `at` makes the sum of record sizes an offset in the file: records of 12 and 20
    // bytes from 22 end at 54.
    qsizetype end = at;
    ForEachRecord(reader, at, framing, [&](quint32, const ByteReader& record) {
        end += record.size();
        return true;
    });
    // The end-of-file record stays out: playing stops where the bytes do.
    end = std::min(end, file.size());
    if (!budget.takeBytes(end)) {
        throw InvalidMetafile();
    }
    // Copied from the file's first byte, so offsets into the file hold in the copy.
    return QByteArray(file.constData(), end);
}

} // namespace lumadesk
