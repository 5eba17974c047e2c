/*
 * Checks the multibyte string functions for a bounded copy, a comparison and a length on UTF-8
 * text. A valid sequence counts as one character, and a byte that belongs to none counts as a
 * character by itself. The tests share nothing but the cast in Bytes.
 */
#include "platform/winapi/crt.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using U = const unsigned char*;

U Bytes(const char* s) {
    return reinterpret_cast<U>(s);
}

TEST(Mbsnbcpy, CopiesWholeCharactersAndPadsWithNul) {
    struct Case {
        const char* source;
        std::size_t count;
        std::string expected; // all `count` bytes of the destination
        const char* why;
    };
    // Expected texts that contain NULs are built with an explicit length, since a plain literal
    // would end at the first one.
    const Case cases[] = {
        {"abc", 5, std::string("abc\0\0", 5), "short source: padded to count"},
        {"abcdef", 3, "abc", "full count: no terminator"},
        {"ab\xC3\xA9", 3, std::string("ab\0", 3), "two-byte character straddles: dropped"},
        {"ab\xC3\xA9", 4, "ab\xC3\xA9", "two-byte character fits exactly"},
        {"a\xE2\x82\xAC", 3, std::string("a\0\0", 3), "euro sign straddles"},
        {"\xF0\x9F\x98\x80z", 4, "\xF0\x9F\x98\x80", "four-byte character fits"},
        {"\xF0\x9F\x98\x80z", 3, std::string("\0\0\0", 3), "four-byte character dropped"},
        {"a\xC3z", 2, "a\xC3", "stray lead byte is a character of its own"},
        {"a\xA9z", 2, "a\xA9", "stray continuation byte too"},
        {"\xC0\x80x", 1, "\xC0", "overlong form is not one character"},
        {"\xED\xA0\x80", 2, "\xED\xA0", "surrogate is not one character"},
        {"", 2, std::string("\0\0", 2), "empty source"},
    };
    for (const Case& c : cases) {
        // The largest count is 5, so dest[c.count] is inside the buffer and must still hold the
        // '#' it was filled with.
        unsigned char dest[8];
        std::memset(dest, '#', sizeof dest);
        EXPECT_EQ(_mbsnbcpy(dest, Bytes(c.source), c.count), dest);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(dest), c.count), c.expected) << c.why;
        EXPECT_EQ(dest[c.count], '#') << c.why << ": wrote past count";
    }
}

TEST(Mbscmp, OrdersBytesUnsigned) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    // The results must be exactly -1, 0 or 1, not just of the right sign. With signed bytes 0x80
    // would be -128 and sort before 0x7F, which the last case rules out.
    const Case cases[] = {
        {"A", "A", 0},        {"A", "I", -1},       {"Q", "I", 1},
        {"Z", "Z", 0},        {"[", "Z", 1},        {"", "A", -1},
        {"AB", "A", 1},       {"\xC3\x89", "Z", 1}, // É sorts after every ASCII letter
        {"C:\\", "c:\\", -1}, {"\x7F", "\x80", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(_mbscmp(Bytes(c.a), Bytes(c.b)), c.expected) << c.a << " vs " << c.b;
    }
}

TEST(Mbslen, CountsCharactersNotBytes) {
    EXPECT_EQ(_mbslen(Bytes("")), 0u);
    EXPECT_EQ(_mbslen(Bytes("abc")), 3u);
    // Five bytes, but three characters: two of two bytes each and a plain "t".
    EXPECT_EQ(_mbslen(Bytes("\xC3\xA9t\xC3\xA9")), 3u);
    EXPECT_EQ(_mbslen(Bytes("\xC3")), 1u);
}

} // namespace
