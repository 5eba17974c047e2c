// Builds small .bmp and .ico files in memory for the decoder tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace bmptest {

using Bytes = std::vector<unsigned char>;

inline void Put16(Bytes& b, std::size_t at, std::uint32_t v) {
    b[at] = v & 0xFF;
    b[at + 1] = (v >> 8) & 0xFF;
}

inline void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b[at + i] = (v >> (8 * i)) & 0xFF;
    }
}

// A bitmap's info header, palette (0x00RRGGBB entries) and pixel rows. Each
// value of `pixels` (top-down, row-major) is a palette index for 1/4/8 bits or
// a 0x00RRGGBB colour for 24 bits. Rows are stored bottom-up, padded to 4 bytes.
inline Bytes Dib(int width, int height, int bits, const std::vector<std::uint32_t>& palette,
                 const std::vector<std::uint32_t>& pixels, int headerHeight) {
    const std::size_t stride = ((width * bits + 31) / 32) * 4;
    Bytes b(40 + 4 * palette.size() + stride * height, 0);
    Put32(b, 0, 40);
    Put32(b, 4, width);
    Put32(b, 8, headerHeight);
    Put16(b, 12, 1);
    Put16(b, 14, bits);
    Put32(b, 32, static_cast<std::uint32_t>(palette.size()));
    for (std::size_t i = 0; i < palette.size(); ++i) {
        Put32(b, 40 + 4 * i, palette[i]);
    }
    unsigned char* rows = b.data() + 40 + 4 * palette.size();
    for (int y = 0; y < height; ++y) {
        unsigned char* row = rows + (height - 1 - y) * stride;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t v = pixels[y * width + x];
            switch (bits) {
            case 1:
                row[x / 8] |= (v & 1) << (7 - x % 8);
                break;
            case 4:
                row[x / 2] |= (v & 0xF) << (x % 2 ? 0 : 4);
                break;
            case 8:
                row[x] = v & 0xFF;
                break;
            default:
                row[3 * x] = v & 0xFF;
                row[3 * x + 1] = (v >> 8) & 0xFF;
                row[3 * x + 2] = (v >> 16) & 0xFF;
                break;
            }
        }
    }
    return b;
}

inline Bytes BmpFile(int width, int height, int bits, const std::vector<std::uint32_t>& palette,
                     const std::vector<std::uint32_t>& pixels) {
    const Bytes dib = Dib(width, height, bits, palette, pixels, height);
    // Sized once and copied into: growing a 14-byte vector trips a false
    // array-bounds warning of g++ 12 in optimised builds.
    Bytes b(14 + dib.size(), 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, static_cast<std::uint32_t>(14 + dib.size()));
    Put32(b, 10, static_cast<std::uint32_t>(14 + 40 + 4 * palette.size()));
    std::copy(dib.begin(), dib.end(), b.begin() + 14);
    return b;
}

// A one-image .ico: the colour rows, then a 1-bit mask (1 = transparent).
inline Bytes IcoFile(int size, int bits, const std::vector<std::uint32_t>& palette,
                     const std::vector<std::uint32_t>& pixels, const std::vector<int>& mask) {
    Bytes image = Dib(size, size, bits, palette, pixels, 2 * size);
    const std::size_t maskStride = ((size + 31) / 32) * 4;
    Bytes maskRows(maskStride * size, 0);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            if (mask[y * size + x]) {
                maskRows[(size - 1 - y) * maskStride + x / 8] |= 1 << (7 - x % 8);
            }
        }
    }
    image.insert(image.end(), maskRows.begin(), maskRows.end());
    Bytes b(6 + 16, 0);
    Put16(b, 2, 1);
    Put16(b, 4, 1);
    b[6] = static_cast<unsigned char>(size);
    b[7] = static_cast<unsigned char>(size);
    Put16(b, 6 + 6, bits);
    Put32(b, 6 + 8, static_cast<std::uint32_t>(image.size()));
    Put32(b, 6 + 12, 22);
    b.insert(b.end(), image.begin(), image.end());
    return b;
}

} // namespace bmptest
