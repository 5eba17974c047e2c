// Reads an .ico file: its directory and the largest of its images.
//
// The directory must be whole (reserved 0, type 1, at least one entry, each
// entry's data inside the file), or the file is refused. The largest image
// (by width, then by bits per pixel) is decoded when it is a bitmap; a PNG
// image is left undecoded (empty) and the file still accepted.
#pragma once

#include "platform/winapi/internal/gdi_objects.h"

#include <cstddef>

class KIcoDecoder {
public:
    static bool Decode(const unsigned char* data, std::size_t size, KImage& largest);
};
