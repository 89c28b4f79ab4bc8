/*
 * Turns the outcome of a played metafile record into words for the log and for an observer.
 * ReportRecord is the way in: it logs the line TraceLine builds, which ends with the text of
 * DescribeOutcome, and then passes the record itself on.
 */
#include "picture/metafile/record_kinds.h"

namespace lumadesk {

Q_LOGGING_CATEGORY(lcMetafile, "lumadesk.picture.metafile", QtWarningMsg)

namespace {

QString Text(std::string_view text) {
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

QString WithNote(const char* outcome, std::string_view note) {
    // Both values go in with one arg() call, so a percent sign in the note is not taken for a
    // place marker.
    return note.empty() ? QString::fromLatin1(outcome)
                        : QStringLiteral("%1: %2").arg(QLatin1String(outcome), Text(note));
}

} // namespace

QString DescribeOutcome(const PlayedRecord& record) {
    switch (record.outcome) {
    case RecordOutcome::Drawn:
        return QStringLiteral("drawn");
    case RecordOutcome::Partly:
        return WithNote("partly", record.note);
    case RecordOutcome::Ignored:
        return WithNote("ignored", record.note);
    case RecordOutcome::Unknown:
        return QStringLiteral("unknown: passed over");
    case RecordOutcome::Short:
        return QStringLiteral("short: played with its missing fields as zero");
    }
    // Reached only by a value outside the enum, since each case above returns.
    return {};
}

QString TraceLine(const PlayedRecord& record) {
    // An unknown number 999 at index 3, offset 108 and 12 bytes long reads "3 @108 record 999 12
    // bytes: unknown: passed over".
    const QString name =
        record.name.empty() ? QStringLiteral("record %1").arg(record.number) : Text(record.name);
    return QStringLiteral("%1 @%2 %3 %4 bytes: %5")
        .arg(record.index)
        .arg(record.offset)
        .arg(name)
        .arg(record.size)
        .arg(DescribeOutcome(record));
}

void ReportRecord(const PlayedRecord& record, const RecordObserver* observer) {
    if (record.outcome != RecordOutcome::Drawn) {
        qCDebug(lcMetafile).noquote() << TraceLine(record);
    }
    // The pointer may be null and the function behind it empty; calling an empty std::function
    // throws.
    if (observer && *observer) {
        (*observer)(record);
    }
}

} // namespace lumadesk
