// Metafiles name Windows fonts; fontconfig must answer with fonts of the same widths (the
// packages scripts/install-deps installs), or text comes out narrower or wider than drawn.
// Symbol fonts that are missing are drawn as the Unicode symbols of their codes.
#include "picture/metafile/face_substitutes.h"
#include "picture/metafile/symbol_font_tables.h"
#include "picture/metafile/symbol_fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QProcess>
#include <QRawFont>
#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace lumadesk {
namespace {

QString FcMatchFamily(const QString& pattern) {
    QProcess fcMatch;
    fcMatch.start("fc-match", {"-f", "%{family[0]}", pattern});
    if (!fcMatch.waitForFinished(10000) || fcMatch.exitCode() != 0) {
        ADD_FAILURE() << "fc-match failed for " << pattern.toStdString();
        return {};
    }
    return QString::fromUtf8(fcMatch.readAllStandardOutput()).trimmed();
}

TEST(MetafileFonts, WindowsFacesMatchMetricCompatibleFonts) {
    const struct {
        const char* windows;
        const char* installed;
    } faces[] = {
        {"Arial", "Liberation Sans"},
        {"Times New Roman", "Liberation Serif"},
        {"Courier New", "Liberation Mono"},
        {"Symbol", "Standard Symbols PS"},
        {"Calibri", "Carlito"},
        {"Cambria", "Caladea"},
    };
    for (const auto& face : faces) {
        EXPECT_EQ(FcMatchFamily(face.windows).toStdString(), face.installed) << face.windows;
    }
}

// fontconfig knows none of Windows' interface faces and would answer with DejaVu Sans, which
// is wider; the player asks for the Arial-wide Liberation Sans itself.
TEST(MetafileFonts, WindowsInterfaceFacesDrawWithLiberationSans) {
    for (const char* face : {"MS Sans Serif", "Microsoft Sans Serif", "MS Shell Dlg",
                             "MS Shell Dlg 2", "ms sans serif"}) {
        const QFont font(FamilyForFace(QString::fromLatin1(face)));
        EXPECT_EQ(QFontInfo(font).family().toStdString(), "Liberation Sans") << face;
    }
    EXPECT_EQ(FamilyForFace("Arial"), "Arial");
    EXPECT_EQ(FamilyForFace(""), "Sans");
}

TEST(MetafileFonts, MissingSymbolFacesGiveTheSymbolsOfTheirCodes) {
    const struct {
        const char* face;
        QString text;
        QString symbols;
    } cases[] = {
        {"Wingdings", "l", QStringLiteral("\u25CF")},          // black circle
        {"Wingdings 2", "P", QStringLiteral("\u2713")},        // check mark
        {"Wingdings 2", "OT", QStringLiteral("\u2717\u2612")}, // ballot x, ballot box with x
        {"wingdings 2", QString(QChar(0xF050)), QStringLiteral("\u2713")}, // the private-use copy
        {"Wingdings 3", "p#", QStringLiteral("\u25B2\u2191")}, // black up triangle, up arrow
        {"Webdings", "ar", QStringLiteral("\u2714\u2716")},    // heavy check mark, heavy x
        {"Webdings", "!a", QStringLiteral(" \u2714")},         // a spider: no drawable character
    };
    for (const auto& symbol : cases) {
        ASSERT_FALSE(QFontDatabase::hasFamily(symbol.face)) << symbol.face << " is installed";
        const std::optional<QString> text = SymbolFontText(symbol.face, symbol.text);
        ASSERT_TRUE(text) << symbol.face;
        EXPECT_EQ(text->toStdU16String(), symbol.symbols.toStdU16String()) << symbol.face;
    }
    EXPECT_FALSE(SymbolFontText("Arial", "P"));
}

// A symbol no installed font has would come out as a missing-glyph box.
TEST(MetafileFonts, EverySymbolIsDrawnByAnInstalledFont) {
    std::vector<QRawFont> fonts;
    for (const char* family : {"DejaVu Sans", "DejaVu Sans Mono", "DejaVu Serif", "Liberation Sans",
                               "D050000L", "Standard Symbols PS", "C059", "Carlito"}) {
        ASSERT_TRUE(QFontDatabase::hasFamily(family)) << family;
        fonts.push_back(QRawFont::fromFont(QFont(family)));
    }
    for (const SymbolFace& face : SymbolFaces()) {
        for (const auto& [code, symbolOfCode] : face.symbols) {
            // A copy: clang 14, which builds the sanitizer suite, cannot capture a binding.
            const auto symbol = symbolOfCode;
            EXPECT_TRUE(std::any_of(
                fonts.begin(), fonts.end(),
                [symbol](const QRawFont& font) { return font.supportsCharacter(QChar(symbol)); }))
                << QStringView(face.name).toString().toStdString() << " code " << int(code);
        }
    }
}

} // namespace
} // namespace lumadesk
