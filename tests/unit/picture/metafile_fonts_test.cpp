// Metafiles name Windows fonts; fontconfig must answer with fonts of the same widths (the
// packages scripts/install-deps installs), or text comes out narrower or wider than drawn.
#include <QProcess>
#include <gtest/gtest.h>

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

} // namespace
} // namespace lumadesk
