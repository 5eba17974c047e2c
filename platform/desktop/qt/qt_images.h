// The platform's bitmaps and icons as Qt draws them.
#pragma once

#include "platform/desktop/desktop_images.h"

#include <QIcon>
#include <QImage>

QImage KQtImage(const KImage& image);
// An empty icon for a handle that is not a live bitmap.
QIcon KQtBitmapIcon(HBITMAP bitmap);
// A system icon is the style's icon of that kind; a program's icon is its
// .ico file, all sizes of it.
QIcon KQtIcon(HICON icon);
// The icon theme's name for a system icon (the icon naming specification's),
// so that whoever draws it can take it from the theme at its own size; empty
// for a program's icon and for a system icon the specification has no name for.
QString KQtIconName(HICON icon);
