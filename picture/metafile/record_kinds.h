#pragma once

#include <QLoggingCategory>
#include <QString>
#include <QtGlobal>
#include <algorithm>
#include <functional>
#include <span>
#include <string_view>

namespace lumadesk {

// The metafile player's messages: what it skips and why. Quiet unless enabled
// (QT_LOGGING_RULES="lumadesk.picture.metafile.debug=true").
Q_DECLARE_LOGGING_CATEGORY(lcMetafile)

// How far the player supports a kind of record.
enum class Support {
    Drawn,   // played as GDI plays it
    Partly,  // played, with what it leaves out in the row's note
    Ignored, // passed over on purpose, for the reason in the row's note
};

// What became of one record when it was played.
enum class RecordOutcome {
    Drawn,
    Partly,
    Ignored,
    Unknown, // a number no row of the table holds: passed over
    Short,   // shorter than its fixed fields: played, the missing fields read as zero
};

// One row of a format's table of record kinds: the number in the file, the format's name
// for it, the size of its fixed fields (header included, in bytes), how far it is supported
// and the call that reads its fields and plays them. `note` says what a partly supported
// kind leaves out or why an ignored one is passed over.
template <typename PlayCall> struct RecordKind {
    quint32 number;
    std::string_view name;
    qsizetype minimumSize;
    Support support;
    PlayCall play; // null for the kinds ignored on purpose
    std::string_view note = {};
};

// The row for `number` in a table sorted by number, or null.
template <typename PlayCall>
const RecordKind<PlayCall>* FindRecordKind(std::span<const RecordKind<PlayCall>> table,
                                           quint32 number) {
    const auto found = std::lower_bound(
        table.begin(), table.end(), number,
        [](const RecordKind<PlayCall>& kind, quint32 wanted) { return kind.number < wanted; });
    return found != table.end() && found->number == number ? &*found : nullptr;
}

// Where a record stands in its file.
struct RecordPlace {
    qint64 index;     // from 0, in file order (an EMF counts its header record)
    qsizetype offset; // bytes from the file's start
};

// One record as it was played, for a trace of the playback.
struct PlayedRecord {
    qint64 index;     // from 0, in file order (an EMF counts its header record)
    qsizetype offset; // bytes from the file's start
    quint32 number;
    std::string_view name; // empty for an unknown number
    qsizetype size;        // bytes, header included
    RecordOutcome outcome;
    std::string_view note;
};

// Called once per record played, in file order.
using RecordObserver = std::function<void(const PlayedRecord&)>;

// "drawn", "partly: <note>", "ignored: <note>", "unknown", "short: ...".
QString DescribeOutcome(const PlayedRecord& record);

// One line of a trace: index, offset, name (or the number of an unknown record), size and
// outcome.
QString TraceLine(const PlayedRecord& record);

// Logs a record that was not played whole to lcMetafile and hands every record to the
// observer, if any.
void ReportRecord(const PlayedRecord& record, const RecordObserver* observer);

// The outcome of a record of the row's kind (null: unknown), `size` bytes long.
template <typename PlayCall>
RecordOutcome OutcomeOf(const RecordKind<PlayCall>* kind, qsizetype size) {
    if (!kind) {
        return RecordOutcome::Unknown;
    }
    switch (kind->support) {
    case Support::Ignored:
        return RecordOutcome::Ignored;
    case Support::Partly:
        return size < kind->minimumSize ? RecordOutcome::Short : RecordOutcome::Partly;
    case Support::Drawn:
        break;
    }
    return size < kind->minimumSize ? RecordOutcome::Short : RecordOutcome::Drawn;
}

} // namespace lumadesk
