#include "picture/metafile/face_substitutes.h"

#include <algorithm>
#include <iterator>

namespace lumadesk {
namespace {

// Windows draws MS Sans Serif and the dialog aliases with Microsoft Sans Serif, whose widths
// are close to Arial's; fontconfig knows none of them and would give DejaVu Sans, which is
// wider. Liberation Sans has Arial's widths. Tahoma is left to fontconfig: nothing measured
// says which installed face comes closest to its narrower widths.
constexpr const char16_t* kArialLike[] = {
    u"MS Sans Serif",
    u"Microsoft Sans Serif",
    u"MS Shell Dlg",
    u"MS Shell Dlg 2",
};

} // namespace

QString FamilyForFace(const QString& face) {
    if (face.isEmpty()) {
        return QStringLiteral("Sans");
    }
    const bool arialLike =
        std::any_of(std::begin(kArialLike), std::end(kArialLike), [&face](const char16_t* name) {
            return face.compare(QStringView(name), Qt::CaseInsensitive) == 0;
        });
    return arialLike ? QStringLiteral("Liberation Sans") : face;
}

} // namespace lumadesk
