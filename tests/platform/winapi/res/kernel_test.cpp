/*
 * Pins down the results and error codes of a group of Windows-style calls: scaled division,
 * message formatting, local memory, small string helpers and byte-wise filling. Most tests are
 * tables of inputs and expected results. Where an error code matters, it is read right after the
 * refused call, and some tests first set it to 0 so that an old code cannot pass for a new one.
 */
#include "platform/winapi/error.h"
#include "platform/winapi/gdi.h"
#include "platform/winapi/kernel.h"
#include "platform/winapi/shell.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

namespace {

TEST(MulDiv, RoundsHalvesAwayFromZeroAndReportsFailureAsMinusOne) {
    struct Case {
        int number, numerator, denominator, expected;
    };
    // The first rows are plain scaling: 12 * 96 / 72 = 16. A zero divisor or a result outside int
    // gives -1, even for 0 / 0, whereas a product that is too large for int is fine as long as the
    // quotient fits.
    const Case cases[] = {
        {12, 96, 72, 16},
        {12, 120, 72, 20},
        {10, 1, 4, 3},   // 2.5
        {-10, 1, 4, -3}, // -2.5
        {10, -1, 4, -3},
        {10, 1, -4, -3},
        {-10, -1, -4, -3},
        {-10, -1, 4, 3},
        {7, 1, 3, 2}, // 2.33
        {8, 1, 3, 3}, // 2.67
        {-7, 1, 3, -2},
        {-8, 1, 3, -3},
        {INT_MAX, INT_MAX, INT_MAX, INT_MAX}, // the product needs 64 bits
        {INT_MIN, 1, 1, INT_MIN},
        {INT_MIN, -1, 1, -1}, // 2^31 does not fit
        {INT_MAX, 2, 1, -1},
        {5, 5, 0, -1},
        {0, 5, 0, -1},
        {0, 0, 7, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.expected)
            << c.number << " * " << c.numerator << " / " << c.denominator;
    }
}

std::string SystemText(DWORD code, DWORD& length) {
    LPSTR text = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the buffer argument is really the address of a pointer,
    // hence the cast, and the size of 0 asks for no minimum. The caller owns the block it
    // receives.
    length = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS |
                                FORMAT_MESSAGE_FROM_SYSTEM,
                            nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                            reinterpret_cast<LPSTR>(&text), 0, nullptr);
    // The text is copied before the block is freed. On failure the pointer is still null, which
    // shows as "<null>", and freeing null succeeds, so the check below holds either way.
    std::string result = text ? text : "<null>";
    EXPECT_EQ(LocalFree(text), nullptr);
    return result;
}

TEST(FormatMessage, SystemTextsComeInAnAllocatedBuffer) {
    DWORD length = 0;
    EXPECT_EQ(SystemText(0, length), "The operation completed successfully.\r\n");
    // 37 characters plus the line break of two; the terminating NUL is not counted.
    EXPECT_EQ(length, 39u);
    EXPECT_EQ(SystemText(8, length),
              "Not enough storage is available to process this command.\r\n");
    EXPECT_EQ(SystemText(ERROR_CANNOT_FIND_WND_CLASS, length), "Cannot find window class.\r\n");

    SetLastError(0);
    EXPECT_EQ(SystemText(0xDEAD, length), "<null>");
    EXPECT_EQ(length, 0u);
    // SystemText calls LocalFree(nullptr) after the failure, so this also requires that call to
    // leave the error code alone.
    EXPECT_EQ(GetLastError(), DWORD{ERROR_MR_MID_NOT_FOUND});
}

TEST(FormatMessage, StringsWithInsertsAndEscapes) {
    // %1 is a string, %2 the number 42 and %3 a null string, which prints as "(null)".
    const DWORD_PTR args[] = {reinterpret_cast<DWORD_PTR>("Kestro"), 42,
                              reinterpret_cast<DWORD_PTR>(nullptr)};
    struct Case {
        const char* source;
        std::string expected;
    };
    // Between exclamation marks stands a printf format: 5.2s keeps two letters and pads them to
    // five, and -70x turns 42 into "2a" followed by 68 spaces. %n is a CR LF pair, %0 ends the
    // text at once, and a lone % at the end stays. The longest result has 100 characters and fits
    // the buffer.
    const Case cases[] = {
        {"plain", "plain"},
        {"[%1!10s!]", "[    Kestro]"},
        {"[%1!-8s!]", "[Kestro  ]"},
        {"[%1!.3s!|%1!5.2s!]", "[Kes|   Ke]"},
        {"[%3!8s!]", "[  (null)]"},
        {"%2!100d!", std::string(98, ' ') + "42"},
        {"%2!-70x!|", "2a" + std::string(68, ' ') + "|"},
        {"%2!.80d!", std::string(78, '0') + "42"},
        {"%1 has %2!d! items", "Kestro has 42 items"},
        {"%2!04x!|%1|%1", "002a|Kestro|Kestro"},
        {"a%nb%tc%%d%.%!", "a\r\nb\tc%d.!"},
        {"cut%0 here", "cut"},
        {"%3", "(null)"},
        {"trailing %", "trailing %"},
    };
    for (const Case& c : cases) {
        char buffer[128];
        // FORMAT_MESSAGE_ARGUMENT_ARRAY makes the last argument a pointer to an array of words
        // instead of a va_list, which is why it needs the casts.
        const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY,
                                       c.source, 0, 0, buffer, sizeof buffer,
                                       reinterpret_cast<va_list*>(const_cast<DWORD_PTR*>(args)));
        EXPECT_EQ(std::string(buffer, n), c.expected) << c.source;
    }
}

// FormatMessageA wants a pointer to a va_list, and only a variadic function can make one, so the
// tests pass their inserts through here.
DWORD Compose(char* buffer, DWORD size, const char* source, ...) {
    va_list args;
    va_start(args, source);
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_STRING, source, 0, 0, buffer, size, &args);
    va_end(args);
    return n;
}

TEST(FormatMessage, InsertsFromAVaListAreTakenInTheOrderOfTheirNumbers) {
    char buffer[64];
    // %2 comes first in the text, yet 7 is the first argument and belongs to %1. %2 appears twice
    // but takes one argument.
    ASSERT_EQ(Compose(buffer, sizeof buffer, "%2 has %1!d! and %2", 7, "Kestro"), 23u);
    EXPECT_STREQ(buffer, "Kestro has 7 and Kestro");
}

TEST(FormatMessage, RefusedRequests) {
    char buffer[8];
    SetLastError(0);
    // The text needs 15 characters and a NUL, which is more than the 8 bytes there are.
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_STRING, "too long for it", 0, 0, buffer,
                             sizeof buffer, nullptr),
              0u);
    EXPECT_EQ(GetLastError(), DWORD{ERROR_INSUFFICIENT_BUFFER});
    // Inserts with nothing to fill them.
    EXPECT_EQ(
        FormatMessageA(FORMAT_MESSAGE_FROM_STRING, "%1", 0, 0, buffer, sizeof buffer, nullptr), 0u);
    EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_PARAMETER});
    // ... unless they are ignored.
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_IGNORE_INSERTS, "%1 x", 0,
                             0, buffer, sizeof buffer, nullptr),
              4u);
    EXPECT_STREQ(buffer, "%1 x");
    // Here the language is at fault: the same kind of request succeeds above with a neutral
    // language.
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 0, 0x040C, buffer, sizeof buffer,
                             nullptr),
              0u);
    EXPECT_EQ(GetLastError(), DWORD{ERROR_RESOURCE_LANG_NOT_FOUND});
}

TEST(LocalMemory, FreeingTwiceOrAForeignPointerIsRefused) {
    HLOCAL block = LocalAlloc(LPTR, 16);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(static_cast<unsigned char*>(block)[15], 0);
    // LocalFree returns null when it has freed the block and hands the pointer back when it
    // refuses, so the second call on the same block must return it.
    EXPECT_EQ(LocalFree(block), nullptr);
    EXPECT_EQ(LocalFree(block), block);
    EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_HANDLE});
    int local = 0;
    EXPECT_EQ(LocalFree(&local), &local);
    EXPECT_EQ(LocalFree(nullptr), nullptr);
}

TEST(Kernel, StringHelpersAndModuleHandle) {
    char buffer[4];
    // The size counts the NUL, so four bytes take three letters.
    EXPECT_EQ(lstrcpynA(buffer, "abcdef", sizeof buffer), buffer);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(lstrlenA(nullptr), 0);
    EXPECT_EQ(lstrlenA("abc"), 3);
    EXPECT_FALSE(GetModuleHandleA("other.dll"));
    EXPECT_EQ(GetLastError(), DWORD{ERROR_MOD_NOT_FOUND});
}

} // namespace

// Records that hold handles are cleared byte-wise as a native program does it,
// without the compiler refusing it, and come out as null handles and zeros.
TEST(ZeroMemory, ClearsRecordsThatHoldHandles) {
    NOTIFYICONDATAA nid;
    // Filling with a non-zero byte first makes sure the zeros found later come from ZeroMemory and
    // not from memory that happened to be clear.
    FillMemory(&nid, sizeof nid, 0xAB);
    ZeroMemory(&nid, sizeof nid);
    EXPECT_FALSE(nid.hWnd);
    EXPECT_FALSE(nid.hIcon);
    EXPECT_EQ(nid.uID, 0u);
    EXPECT_EQ(nid.szTip[63], '\0');

    LOGFONTA lf;
    FillMemory(&lf, sizeof lf, 0x5A);
    ZeroMemory(&lf, sizeof lf);
    EXPECT_EQ(lf.lfHeight, 0);
    EXPECT_EQ(lf.lfFaceName[0], '\0');

    NOTIFYICONDATAA copy;
    CopyMemory(&copy, &nid, sizeof nid);
    // The comparison covers the whole record, padding included, as the copy is made byte by byte.
    EXPECT_EQ(std::memcmp(&copy, &nid, sizeof nid), 0);
}
