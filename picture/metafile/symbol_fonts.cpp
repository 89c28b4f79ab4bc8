/*
 * Rewrites text meant for a Windows symbol font as the Unicode characters of its symbols, so that
 * another font can show it. The face is looked up by name and each character in that face's sorted
 * table.
 */
#include "picture/metafile/symbol_fonts.h"

#include "picture/metafile/symbol_font_tables.h"

#include <QFontDatabase>
#include <algorithm>

namespace lumadesk {

std::optional<QString> SymbolFontText(const QString& face, const QString& text) {
    const std::span<const SymbolFace> faces = SymbolFaces();
    const auto known = std::find_if(faces.begin(), faces.end(), [&face](const SymbolFace& entry) {
        return face.compare(QStringView(entry.name), Qt::CaseInsensitive) == 0;
    });
    // Nothing is returned for an unlisted face, or for an installed one, which can draw its own
    // codes.
    if (known == faces.end() || QFontDatabase::hasFamily(face)) {
        return std::nullopt;
    }
    QString symbols;
    symbols.reserve(text.size());
    // 0xF061 is looked up as 0x61.
    for (const QChar c : text) {
        // Symbol fonts are also addressed in the private-use copy at U+F000 of their codes.
        const char16_t code = c.unicode() >= 0xF020 && c.unicode() <= 0xF0FF
                                  ? char16_t(c.unicode() - 0xF000)
                                  : c.unicode();
        const auto found = std::lower_bound(
            known->symbols.begin(), known->symbols.end(), code,
            [](const SymbolCode& entry, char16_t key) { return entry.first < key; });
        // A code without an entry becomes a space, so the result keeps the length of the text.
        symbols.append(found != known->symbols.end() && found->first == code ? QChar(found->second)
                                                                             : QChar(u' '));
    }
    return symbols;
}

} // namespace lumadesk
