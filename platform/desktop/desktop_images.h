// What a desktop reads of bitmaps and icons to draw them: the decoded pixels
// behind a handle. The seam declares these and the platform, which keeps the
// images, defines them. The program itself never needs them; it only passes
// the handles on.
#pragma once

#include "platform/winapi/types.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Pixels are 0xAARRGGBB, rows top-down; opaque unless the image has a mask or
// an alpha channel.
struct KImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

struct KIconInfo {
    WORD systemIcon = 0; // 32512..32517 for the system icons, else 0
    HINSTANCE module;    // the module it was loaded from; NULL for a system icon
    UINT resourceId = 0;
    KImage image; // the largest image of the file; empty for a system icon or an
                  // image that could not be decoded
    const unsigned char* fileBytes = nullptr; // the whole .ico file
    std::size_t fileSize = 0;
};

namespace kgdi {

// nullptr for a handle that is not a live bitmap / icon.
const KImage* BitmapImage(HBITMAP bitmap);
const KIconInfo* IconInfo(HICON icon);
// The program's own icon, as the system shows a program: the first icon
// group of its module. NULL when it has none (a test's module, none at all).
HICON ProgramIcon();

} // namespace kgdi
