#include "picture/metafile/font_charset.h"

#include <cerrno>
#include <iconv.h>
#include <optional>
#include <vector>

namespace lumadesk {
namespace {

constexpr int kSymbolCharset = 2;

const char* CodePage(int charset) {
    switch (charset) {
    case 77:
        return "MACINTOSH";
    case 128:
        return "CP932"; // Shift-JIS
    case 129:
        return "CP949"; // Hangul
    case 130:
        return "JOHAB";
    case 134:
        return "CP936"; // GB2312
    case 136:
        return "CP950"; // Big5
    case 161:
        return "CP1253";
    case 162:
        return "CP1254";
    case 163:
        return "CP1258";
    case 177:
        return "CP1255";
    case 178:
        return "CP1256";
    case 186:
        return "CP1257";
    case 204:
        return "CP1251";
    case 222:
        return "CP874";
    case 238:
        return "CP1250";
    case 255:
        return "CP437"; // OEM
    default:
        return "CP1252"; // ANSI, DEFAULT and the rest
    }
}

// Decodes through one converter; bytes it cannot read become U+FFFD one at a time.
std::optional<QString> Convert(const QByteArray& bytes, const char* encoding) {
    iconv_t converter = iconv_open("UTF-16LE", encoding);
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        return std::nullopt;
    }
    std::vector<char> out(static_cast<std::size_t>(bytes.size()) * 4 + 8);
    char* in = const_cast<char*>(bytes.constData());
    std::size_t inLeft = static_cast<std::size_t>(bytes.size());
    char* to = out.data();
    std::size_t outLeft = out.size();
    while (inLeft > 0) {
        if (iconv(converter, &in, &inLeft, &to, &outLeft) != static_cast<std::size_t>(-1)) {
            break;
        }
        if (errno == E2BIG || outLeft < 2) {
            break;
        }
        // An unreadable or cut sequence: one replacement character, then go on.
        *to++ = char(0xFD);
        *to++ = char(0xFF);
        outLeft -= 2;
        ++in;
        --inLeft;
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
    }
    // Stateful converters (Windows-1255's combining marks) hold the last character back.
    iconv(converter, nullptr, nullptr, &to, &outLeft);
    iconv_close(converter);
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(out.data()),
                              static_cast<qsizetype>((to - out.data()) / 2));
}

} // namespace

QString DecodeFontText(const QByteArray& bytes, int charset) {
    if (charset == kSymbolCharset) {
        return QString::fromLatin1(bytes);
    }
    if (const auto text = Convert(bytes, CodePage(charset))) {
        return *text;
    }
    return QString::fromLatin1(bytes);
}

} // namespace lumadesk
