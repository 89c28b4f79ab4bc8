#pragma once

#include <QString>

namespace lumadesk {

// The installed family to draw a metafile's font face with, when the face is a Windows
// interface font that fontconfig would answer with a wider one; otherwise the face itself
// ("Sans" for none).
QString FamilyForFace(const QString& face);

} // namespace lumadesk
