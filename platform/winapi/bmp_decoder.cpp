/*
 * Turns uncompressed Windows bitmaps, from a whole file or from an icon's image, into rows of
 * 32-bit ARGB pixels, top row first. Both entry points lead to DecodeDib, which reads the header,
 * checks that palette and pixels lie within the data, and only then converts pixel by pixel. The
 * caller's image is replaced only on success.
 */
#include "platform/winapi/internal/bmp_decoder.h"

#include <cstdint>
#include <utility>

namespace {

std::uint32_t U16(const unsigned char* p) {
    return p[0] | (p[1] << 8);
}

std::uint32_t U32(const unsigned char* p) {
    // The top byte is made unsigned before the shift; as an int, a byte of 0x80 or more would be
    // shifted into the sign bit.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t{p[3]} << 24);
}

std::int32_t S32(const unsigned char* p) {
    return static_cast<std::int32_t>(U32(p));
}

constexpr std::uint32_t kOpaque = 0xFF000000u;

struct Header {
    std::int64_t width = 0;
    std::int64_t height = 0; // negative: top-down
    std::uint32_t bits = 0;
    std::size_t headerSize = 0;
    std::size_t paletteEntries = 0;
    std::size_t paletteEntrySize = 4;
};

// Accepts two layouts: the 12-byte header with 16-bit sizes and three-byte palette entries, and
// those of 40 bytes or more, which share their first fields. On success headerSize is never larger
// than size, which later subtractions rely on.
bool ReadHeader(const unsigned char* data, std::size_t size, Header& h) {
    if (size < 12) {
        return false;
    }
    h.headerSize = U32(data);
    std::uint32_t planes = 0;
    std::uint32_t compression = 0;
    std::uint32_t colorsUsed = 0;
    if (h.headerSize == 12) {
        h.width = U16(data + 4);
        h.height = U16(data + 6);
        planes = U16(data + 8);
        h.bits = U16(data + 10);
        h.paletteEntrySize = 3;
    } else if (h.headerSize >= 40 && h.headerSize <= size) {
        h.width = S32(data + 4);
        h.height = S32(data + 8);
        planes = U16(data + 12);
        h.bits = U16(data + 14);
        compression = U32(data + 16);
        colorsUsed = U32(data + 32);
    } else {
        return false;
    }
    // Run-length coding and custom colour masks are refused, so pixels can be read at fixed
    // positions.
    if (h.headerSize > size || planes != 1 || compression != 0) {
        return false;
    }
    switch (h.bits) {
    case 1:
    case 4:
    case 8:
        // Zero colours used stands for a full palette, 16 entries at 4 bits. More than the index
        // can address is refused.
        if (colorsUsed > (1u << h.bits)) {
            return false;
        }
        h.paletteEntries = colorsUsed ? colorsUsed : (1u << h.bits);
        break;
    case 16:
    case 24:
    case 32:
        h.paletteEntries = 0; // a colour table here only helps palette devices
        break;
    default:
        return false;
    }
    return true;
}

// Bytes per row, padded to a multiple of four: 10 pixels at 24 bits are 240 bits, which makes 32
// bytes.
std::size_t Stride(std::int64_t width, std::uint32_t bits) {
    return static_cast<std::size_t>(((width * bits + 31) / 32) * 4);
}

std::uint32_t PaletteColor(const unsigned char* palette, std::size_t entries, std::size_t entrySize,
                           std::uint32_t index) {
    // A short palette can meet an index beyond its end, such as 12 with 10 entries; it gives
    // opaque black rather than a read past the table.
    if (index >= entries) {
        return kOpaque;
    }
    const unsigned char* e = palette + index * entrySize;
    return kOpaque | (std::uint32_t{e[2]} << 16) | (std::uint32_t{e[1]} << 8) | e[0];
}

std::uint32_t PixelAt(const unsigned char* row, int x, const Header& h,
                      const unsigned char* palette) {
    switch (h.bits) {
    case 1:
        return PaletteColor(palette, h.paletteEntries, h.paletteEntrySize,
                            (row[x / 8] >> (7 - x % 8)) & 1);
    case 4:
        return PaletteColor(palette, h.paletteEntries, h.paletteEntrySize,
                            (row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF);
    case 8:
        return PaletteColor(palette, h.paletteEntries, h.paletteEntrySize, row[x]);
    case 16: {
        // Five bits per colour, with the top bit unused. The high bits are repeated below to fill
        // eight: 31 becomes 255 and 16 becomes 132.
        const std::uint32_t v = U16(row + 2 * x);
        const std::uint32_t r = (v >> 10) & 0x1F, g = (v >> 5) & 0x1F, b = v & 0x1F;
        return kOpaque | (((r << 3) | (r >> 2)) << 16) | (((g << 3) | (g >> 2)) << 8) |
               ((b << 3) | (b >> 2));
    }
    case 24: {
        const unsigned char* p = row + 3 * x;
        return kOpaque | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
    }
    default: {
        // The fourth byte is passed on as alpha; DecodeDib overrides it for plain bitmaps.
        const unsigned char* p = row + 4 * x;
        return (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[2]} << 16) |
               (std::uint32_t{p[1]} << 8) | p[0];
    }
    }
}

constexpr std::size_t kAfterPalette = SIZE_MAX;

// Decodes the bitmap at data: header, palette, then the pixels at pixelOffset
// (from data), or right after the palette. An icon's mask follows its pixels.
bool DecodeDib(const unsigned char* data, std::size_t size, std::size_t pixelOffset, bool icon,
               KImage& image) {
    Header h;
    if (!ReadHeader(data, size, h)) {
        return false;
    }
    std::int64_t rows = h.height < 0 ? -h.height : h.height;
    if (icon) {
        if (h.height < 0) {
            return false;
        }
        // An icon's header counts the picture and its mask together, so a height of 64 means 32
        // rows.
        rows /= 2;
    }
    if (h.width <= 0 || rows <= 0 || h.width > KBmpDecoder::kMaxSide ||
        rows > KBmpDecoder::kMaxSide) {
        return false;
    }
    const std::size_t paletteBytes = h.paletteEntries * h.paletteEntrySize;
    if (size - h.headerSize < paletteBytes) {
        return false;
    }
    const unsigned char* palette = data + h.headerSize;
    if (pixelOffset == kAfterPalette) {
        pixelOffset = h.headerSize + paletteBytes;
    }
    // Pixels may not start inside the header or palette, nor past the end of the data.
    if (pixelOffset < h.headerSize + paletteBytes || pixelOffset > size) {
        return false;
    }
    const std::size_t stride = Stride(h.width, h.bits);
    const std::size_t height = static_cast<std::size_t>(rows);
    const std::size_t width = static_cast<std::size_t>(h.width);
    // Dividing avoids a product that could overflow. The stride is at least 4, since the width is
    // at least 1.
    if ((size - pixelOffset) / stride < height) {
        return false;
    }
    const unsigned char* pixels = data + pixelOffset;
    const bool bottomUp = h.height > 0;

    // The mask is optional in practice: an icon whose mask is cut off is
    // drawn opaque rather than refused.
    const std::size_t maskStride = Stride(h.width, 1);
    const std::size_t maskOffset = stride * height;
    // The check above ensures that the pixels fit, so the subtraction cannot wrap. Icons of 32
    // bits carry their own alpha and ignore the mask.
    const bool hasMask =
        icon && h.bits != 32 && (size - pixelOffset - maskOffset) / maskStride >= height;

    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.pixels.assign(width * height, 0);
    for (std::size_t y = 0; y < height; ++y) {
        // Rows are normally stored from the bottom up: with 32 rows, output row 0 comes from
        // stored row 31. The mask follows the same order.
        const std::size_t sourceRow = bottomUp ? height - 1 - y : y;
        const unsigned char* row = pixels + sourceRow * stride;
        const unsigned char* maskRow = pixels + maskOffset + sourceRow * maskStride;
        for (std::size_t x = 0; x < width; ++x) {
            std::uint32_t color = PixelAt(row, static_cast<int>(x), h, palette);
            if (h.bits == 32 && !icon) {
                color |= kOpaque; // the fourth byte of a plain bitmap is not alpha
            }
            // The leftmost pixel is the highest bit, so pixel 9 is bit 6 of byte 1. A set bit
            // makes the pixel transparent and keeps its colour.
            if (hasMask && ((maskRow[x / 8] >> (7 - x % 8)) & 1)) {
                color &= 0x00FFFFFFu;
            }
            image.pixels[y * width + x] = color;
        }
    }
    return true;
}

} // namespace

// The stored offset counts from the start of the file while DecodeDib counts from the header after
// these 14 bytes: 54 becomes 40, right behind a 40-byte header.
bool KBmpDecoder::DecodeFile(const unsigned char* data, std::size_t size, KImage& image) {
    constexpr std::size_t kFileHeader = 14;
    if (!data || size < kFileHeader || data[0] != 'B' || data[1] != 'M') {
        return false;
    }
    const std::size_t offset = U32(data + 10);
    if (offset < kFileHeader || offset > size) {
        return false;
    }
    KImage decoded;
    if (!DecodeDib(data + kFileHeader, size - kFileHeader, offset - kFileHeader, false, decoded)) {
        return false;
    }
    image = std::move(decoded);
    return true;
}

// An icon's image has no file header and no stored offset, so its pixels are taken to start right
// after the palette.
bool KBmpDecoder::DecodeIconImage(const unsigned char* data, std::size_t size, KImage& image) {
    if (!data) {
        return false;
    }
    KImage decoded;
    if (!DecodeDib(data, size, kAfterPalette, true, decoded)) {
        return false;
    }
    image = std::move(decoded);
    return true;
}
