/*
 * Walks an icon file's directory, checks every entry against the file's size and picks the widest
 * image, with bit depth breaking ties. The directory is checked whole before anything is decoded,
 * so one bad entry refuses the file even when the other images are good. The winner goes to
 * KBmpDecoder unless it starts with the PNG signature.
 */
#include "platform/winapi/internal/ico_decoder.h"

#include "platform/winapi/internal/bmp_decoder.h"

#include <cstdint>
#include <cstring>

namespace {

std::uint32_t U16(const unsigned char* p) {
    return p[0] | (p[1] << 8);
}

std::uint32_t U32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t{p[3]} << 24);
}

constexpr std::size_t kDirHeader = 6;
constexpr std::size_t kDirEntry = 16;
const unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

} // namespace

bool KIcoDecoder::Decode(const unsigned char* data, std::size_t size, KImage& largest) {
    if (!data || size < kDirHeader || U16(data) != 0 || U16(data + 2) != 1) {
        return false;
    }
    const std::size_t count = U16(data + 4);
    // Dividing finds how many entries fit: 38 bytes have room for (38 - 6) / 16 = 2.
    if (count == 0 || (size - kDirHeader) / kDirEntry < count) {
        return false;
    }
    std::size_t best = count;
    std::uint32_t bestWidth = 0;
    std::uint32_t bestBits = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char* e = data + kDirHeader + i * kDirEntry;
        // A width byte of 0 stands for 256.
        const std::uint32_t width = e[0] ? e[0] : 256;
        const std::uint32_t bits = U16(e + 6);
        const std::size_t bytes = U32(e + 8);
        const std::size_t offset = U32(e + 12);
        // Comparing with size - offset, once offset is known to fit, avoids a sum that could wrap.
        if (offset > size || bytes > size - offset || bytes == 0) {
            return false;
        }
        if (best == count || width > bestWidth || (width == bestWidth && bits > bestBits)) {
            best = i;
            bestWidth = width;
            bestBits = bits;
        }
    }
    const unsigned char* e = data + kDirHeader + best * kDirEntry;
    const unsigned char* image = data + U32(e + 12);
    const std::size_t bytes = U32(e + 8);
    if (bytes >= sizeof kPngSignature && std::memcmp(image, kPngSignature, 8) == 0) {
        largest = KImage{};
        return true;
    }
    return KBmpDecoder::DecodeIconImage(image, bytes, largest);
}
