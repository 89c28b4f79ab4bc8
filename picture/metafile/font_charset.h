#pragma once

#include <QByteArray>
#include <QString>

namespace lumadesk {

// Single-byte (or DBCS) text of a metafile in the character set its font names (LOGFONT's
// lfCharSet), decoded through iconv. ANSI and unknown sets read as Windows-1252; the
// symbol set keeps its byte values as code points, which symbol fonts map themselves.
QString DecodeFontText(const QByteArray& bytes, int charset);

} // namespace lumadesk
