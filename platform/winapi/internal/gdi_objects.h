// How the platform makes bitmaps; what desktops read of them is in
// platform/winapi/images.h.
#pragma once

#include "platform/desktop/desktop_images.h"

namespace kgdi {

// A new bitmap holding the image; NULL when the table is full.
HBITMAP CreateBitmap(KImage image);

} // namespace kgdi
