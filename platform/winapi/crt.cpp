/*
 * Compares, copies and counts NUL-terminated UTF-8 strings. Copying and counting step through the
 * text by KMbcsCharLength, so they agree on where a character ends, while comparison goes byte by
 * byte. Malformed bytes are never rejected, each being a character of its own.
 */
#include "platform/winapi/crt.h"

namespace {

bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

} // namespace

// A well-formed sequence as UTF-8 defines it: no overlong forms, no surrogates,
// nothing above U+10FFFF. Anything else is a one-byte character.
std::size_t KMbcsCharLength(const unsigned char* p) {
    const unsigned char c = p[0];
    if (c < 0xC2 || c > 0xF4) {
        return 1;
    }
    std::size_t length = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    // The second byte has a narrower range after four lead bytes. After 0xE0 it starts at 0xA0,
    // because 0xE0 0x80 would be an overlong form of a shorter sequence.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (c == 0xE0) {
        low = 0xA0;
    } else if (c == 0xED) {
        high = 0x9F;
    } else if (c == 0xF0) {
        low = 0x90;
    } else if (c == 0xF4) {
        high = 0x8F;
    }
    // A NUL fails this test and the one below, so a sequence cut off by the end of the string is
    // never read past its terminator.
    if (p[1] < low || p[1] > high) {
        return 1;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (!IsContinuation(p[i])) {
            return 1;
        }
    }
    return length;
}

int _mbscmp(const unsigned char* string1, const unsigned char* string2) {
    while (*string1 && *string1 == *string2) {
        ++string1;
        ++string2;
    }
    return *string1 < *string2 ? -1 : *string1 > *string2 ? 1 : 0;
}

unsigned char* _mbsnbcpy(unsigned char* strDest, const unsigned char* strSource,
                         std::size_t count) {
    std::size_t copied = 0;
    while (copied < count && strSource[copied]) {
        const std::size_t length = KMbcsCharLength(strSource + copied);
        // With count 3, a 1-byte character followed by a 3-byte one copies 1 byte, and the loop
        // below fills the other 2 with NUL.
        if (copied + length > count) {
            break;
        }
        for (std::size_t i = 0; i < length; ++i) {
            strDest[copied + i] = strSource[copied + i];
        }
        copied += length;
    }
    for (; copied < count; ++copied) {
        strDest[copied] = 0;
    }
    return strDest;
}

std::size_t _mbslen(const unsigned char* str) {
    std::size_t characters = 0;
    while (*str) {
        str += KMbcsCharLength(str);
        ++characters;
    }
    return characters;
}
