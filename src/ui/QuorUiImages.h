#pragma once
// The program's own pictures, compiled into the user interface library.
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace QuorUiImages {

// Makes the compiled-in pictures available (once; the library is static).
void Init();
// Node picture 1..22 of the channel tree (24 x 13); a null pixmap for other indexes.
QPixmap NodePicture(int AIndex);
// Check-state picture 1..7 (16 x 16); a null pixmap for 0 and other indexes.
QPixmap StatePicture(int AIndex);
// A button glyph by name ("refresh_0", "refresh_1", "expand", ...), 25 x 25.
QIcon Glyph(const QString &AName);
// The built-in logo (129 x 105).
QPixmap Logo();

} // namespace QuorUiImages
