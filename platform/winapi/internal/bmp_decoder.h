// Decodes the device-independent bitmaps of .bmp and .ico files.
//
// Accepted: the 12-byte core header and the 40-byte (or longer) info header;
// 1, 4, 8, 16 (5-5-5), 24 and 32 bits per pixel, uncompressed; rows
// bottom-up (positive height) or top-down (negative height), each padded to 4
// bytes; a palette of biClrUsed entries (all 2^bits when 0). A palette index
// beyond the palette gives black. Everything else fails: a wrong signature,
// a header, palette or pixel array that runs past the data, sizes of 0 or
// beyond 16384 pixels, planes other than 1, compression.
#pragma once

#include "platform/winapi/internal/gdi_objects.h"

#include <cstddef>

class KBmpDecoder {
public:
    // A whole .bmp file: BITMAPFILEHEADER, then the bitmap.
    static bool DecodeFile(const unsigned char* data, std::size_t size, KImage& image);

    // An icon image: the header's height counts the colour rows and the
    // 1-bit mask rows that follow them; set mask bits make pixels transparent.
    // A 32-bit image keeps its alpha channel.
    static bool DecodeIconImage(const unsigned char* data, std::size_t size, KImage& image);

    static constexpr int kMaxSide = 16384;
};
