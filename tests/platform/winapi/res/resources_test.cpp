/*
 * Exercises resource lookup and the GDI objects built from resources, against the small module
 * that restest::Instance() registers on its first use. Strings, dialogs, bitmaps and icons are
 * looked up by number in that module, and the expected values mirror its tables. Bitmap and icon
 * tests go on from the lookup to the decoded pixels behind the handle. The last two tests need no
 * module and check screen contexts and typed handles. Failure cases also compare the last error,
 * often set to 0 first so that an old value cannot pass.
 */
#include "platform/winapi/error.h"
#include "platform/winapi/gdi.h"
#include "platform/winapi/internal/gdi_objects.h"
#include "platform/winapi/kernel.h"
#include "platform/winapi/resources.h"

#include "test_module.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The buffer size counts bytes and includes the terminator: "Hello" needs 6, and with 5 only
// "Hell" fits. The returned count leaves the terminator out.
TEST(LoadString, CopiesWhatFitsAndTerminates) {
    struct Case {
        UINT id;
        int bufferSize;
        int expectedCount;
        std::string expectedText;
    };
    // For id 2 a size of 5 leaves room for four bytes, C3 A9 74 C3. The last one opens a character
    // whose second byte does not fit, so it is dropped and 3 is returned. With size 2 the one free
    // byte cannot hold the first character, so the text is empty.
    const Case cases[] = {
        {1, 64, 5, "Hello"},
        {1, 6, 5, "Hello"},
        {1, 5, 4, "Hell"},
        {1, 1, 0, ""},
        {17, 64, 9, "block two"},
        // "été": a cut never leaves half a character behind.
        {2, 64, 5, "\xC3\xA9t\xC3\xA9"},
        {2, 5, 3, "\xC3\xA9t"},
        {2, 2, 0, ""},
        {2, 3, 2, "\xC3\xA9"},
        {40, 64, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "id " << c.id << " buffer " << c.bufferSize);
        char buffer[64];
        // The fill leaves no zero byte behind, so the comparison below can only end correctly at a
        // terminator LoadStringA wrote.
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(LoadStringA(restest::Instance(), c.id, buffer, c.bufferSize), c.expectedCount);
        EXPECT_EQ(std::string(buffer), c.expectedText);
    }
}

// Id 3 falls in a block that exists, since ids 1 and 2 share it, yet it has no text of its own and
// fails as a missing name.
TEST(LoadString, MissingTextsAndBadBuffersGiveZero) {
    char buffer[8] = "xxxxxxx";
    SetLastError(0);
    EXPECT_EQ(LoadStringA(restest::Instance(), 3, buffer, sizeof buffer), 0);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(GetLastError(), DWORD{ERROR_RESOURCE_NAME_NOT_FOUND});

    // A size of 0 leaves no room even for a terminator, so the buffer must stay untouched. The
    // same text then shows that the unknown instance below does clear the first byte.
    std::strcpy(buffer, "keep");
    EXPECT_EQ(LoadStringA(restest::Instance(), 1, buffer, 0), 0);
    EXPECT_STREQ(buffer, "keep");
    EXPECT_EQ(LoadStringA(restest::Instance(), 1, nullptr, 8), 0);
    EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_PARAMETER});

    EXPECT_EQ(LoadStringA(HINSTANCE::FromValue(0xB0000FFF), 1, buffer, sizeof buffer), 0);
    EXPECT_EQ(buffer[0], '\0');
}

// Both neutral forms and the module's own 0x040C find the entry, while another explicit language
// fails. The error tells which level failed: type, name or language. Strings are found by block
// number, id / 16 + 1, so id 17 is in block 2 and id 40 in block 3.
TEST(FindResource, NeutralLookupFallsBackToTheStoredLanguage) {
    const HINSTANCE module = restest::Instance();
    struct Case {
        LPCSTR type;
        int name;
        WORD language;
        DWORD error; // 0: found
    };
    const Case cases[] = {
        {RT_DIALOG, 134, MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL), 0},
        {RT_DIALOG, 134, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), 0},
        {RT_DIALOG, 134, 0x040C, 0},
        {RT_DIALOG, 134, 0x0409, ERROR_RESOURCE_LANG_NOT_FOUND},
        {RT_DIALOG, 135, 0, ERROR_RESOURCE_NAME_NOT_FOUND},
        {RT_VERSION, 1, 0, ERROR_RESOURCE_TYPE_NOT_FOUND},
        {RT_STRING, 1, 0, 0}, // ids 0..15
        {RT_STRING, 2, 0, 0}, // ids 16..31
        {RT_STRING, 3, 0, 0}, // 40
        {RT_STRING, 4, 0, ERROR_RESOURCE_NAME_NOT_FOUND},
        {RT_BITMAP, 150, 0, 0},
        {RT_GROUP_ICON, 145, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << reinterpret_cast<ULONG_PTR>(c.type)
                                        << " name " << c.name << " language " << c.language);
        SetLastError(0);
        HRSRC found = FindResourceExA(module, c.type, MAKEINTRESOURCEA(c.name), c.language);
        EXPECT_EQ(static_cast<bool>(found), c.error == 0);
        if (c.error) {
            EXPECT_EQ(GetLastError(), c.error);
        }
    }
}

// The bytes start with "BM", so the file header is kept, unlike in a usual Win32 bitmap resource.
// 14 and 40 are the sizes of the BMP file header and info header.
TEST(FindResource, ResourceDataIsTheEmbeddedFile) {
    const HINSTANCE module = restest::Instance();
    // FindResourceA takes the name before the type, the reverse of FindResourceExA above.
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(150), RT_BITMAP);
    ASSERT_TRUE(found);
    HGLOBAL data = LoadResource(module, found);
    ASSERT_TRUE(data);
    const auto* bytes = static_cast<const unsigned char*>(LockResource(data));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    EXPECT_GT(SizeofResource(module, found), 14u + 40u);

    EXPECT_FALSE(LoadResource(module, HRSRC::FromValue(0x12345678)));
    EXPECT_EQ(LockResource(HGLOBAL::FromValue(0x12345678)), nullptr);
}

// For RT_STRING the number 2 means the block with ids 16..31, which holds string 17, and not
// string 2.
TEST(FindResource, ModuleHoldingAResourceIsFoundAcrossModules) {
    EXPECT_EQ(kres::FindModuleHolding(MAKEINTRESOURCEA(134), RT_DIALOG), restest::Instance());
    EXPECT_EQ(kres::FindModuleHolding(MAKEINTRESOURCEA(2), RT_STRING), restest::Instance());
    EXPECT_FALSE(kres::FindModuleHolding(MAKEINTRESOURCEA(999), RT_DIALOG));
    EXPECT_FALSE(kres::FindModuleHolding("NAMED", RT_DIALOG));
}

TEST(DialogTemplate, IsFoundByInstanceAndNumber) {
    const kres::Dialog* dialog = kres::FindDialog(restest::Instance(), MAKEINTRESOURCEA(134));
    ASSERT_NE(dialog, nullptr);
    EXPECT_STREQ(dialog->caption, "Options");
    ASSERT_EQ(dialog->count, 2u);
    EXPECT_STREQ(dialog->controls[1].className, "EDIT");
    EXPECT_EQ(dialog->controls[1].id, 1008);

    SetLastError(0);
    EXPECT_EQ(kres::FindDialog(restest::Instance(), MAKEINTRESOURCEA(100)), nullptr);
    EXPECT_EQ(GetLastError(), DWORD{ERROR_RESOURCE_NAME_NOT_FOUND});
}

// Pixels are 0xAARRGGBB, row after row. At width 5, pixel 6 is row 1, column 1, where kBall has
// palette entry 15, white; pixel 0 has entry 9, red.
TEST(LoadBitmap, DecodesTheModulesFileIntoAGdiBitmap) {
    HBITMAP bitmap = LoadBitmapA(restest::Instance(), MAKEINTRESOURCEA(150));
    ASSERT_TRUE(bitmap);
    BITMAP record;
    ASSERT_EQ(GetObjectA(bitmap, sizeof record, &record), static_cast<int>(sizeof record));
    EXPECT_EQ(record.bmWidth, 5);
    EXPECT_EQ(record.bmHeight, 3);
    const KImage* image = kgdi::BitmapImage(bitmap);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->pixels[0], 0xFFFF0000u);
    EXPECT_EQ(image->pixels[6], 0xFFFFFFFFu);

    // Each load is a bitmap of its own.
    HBITMAP second = LoadBitmapA(restest::Instance(), MAKEINTRESOURCEA(150));
    EXPECT_NE(second, bitmap);

    // A deleted handle must fail from then on, both for a second delete and for the image lookup.
    // The other bitmap is deleted through the generic handle type.
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_FALSE(DeleteObject(bitmap));
    EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_HANDLE});
    EXPECT_EQ(kgdi::BitmapImage(bitmap), nullptr);
    EXPECT_TRUE(DeleteObject(KGdiObject(second)));
}

// 151 has an entry whose bytes do not decode, while 152 has no entry at all; the two errors keep
// these cases apart.
TEST(LoadBitmap, BrokenOrMissingFilesGiveNull) {
    SetLastError(0);
    EXPECT_FALSE(LoadBitmapA(restest::Instance(), MAKEINTRESOURCEA(151)));
    EXPECT_EQ(GetLastError(), DWORD{ERROR_RESOURCE_DATA_NOT_FOUND});
    EXPECT_FALSE(LoadBitmapA(restest::Instance(), MAKEINTRESOURCEA(152)));
    EXPECT_EQ(GetLastError(), DWORD{ERROR_RESOURCE_NAME_NOT_FOUND});
}

// IDI_ASTERISK and IDI_HAND are other names for the numbers of IDI_INFORMATION and IDI_ERROR, so
// they must give the same handles. Without an instance only system icons are searched, so the
// module's 145 is not found.
TEST(LoadIcon, SystemIconsAreStableAndKnownByNumber) {
    HICON information = LoadIconA(nullptr, IDI_INFORMATION);
    ASSERT_TRUE(information);
    EXPECT_EQ(LoadIconA(nullptr, IDI_ASTERISK), information);
    EXPECT_NE(LoadIconA(nullptr, IDI_ERROR), information);
    EXPECT_EQ(LoadIconA(nullptr, IDI_HAND), LoadIconA(nullptr, IDI_ERROR));
    ASSERT_NE(kgdi::IconInfo(information), nullptr);
    EXPECT_EQ(kgdi::IconInfo(information)->systemIcon, 32516);
    // The desktop draws a system icon its own way: there are no pixels to read.
    const KImage& image = kgdi::IconInfo(information)->image;
    EXPECT_EQ(image.pixels.size(), static_cast<std::size_t>(image.width) * image.height);
    EXPECT_FALSE(LoadIconA(nullptr, MAKEINTRESOURCEA(145)));
}

// Unlike bitmaps, a module icon loaded twice gives the same handle. Pixel 3 is the one set in the
// icon's mask, so its alpha is 0.
TEST(LoadIcon, ModuleIconsAreDecodedAndShared) {
    HICON icon = LoadIconA(restest::Instance(), MAKEINTRESOURCEA(145));
    ASSERT_TRUE(icon);
    EXPECT_EQ(LoadIconA(restest::Instance(), MAKEINTRESOURCEA(145)), icon);
    const KIconInfo* info = kgdi::IconInfo(icon);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->systemIcon, 0);
    EXPECT_EQ(info->resourceId, 145u);
    EXPECT_EQ(info->image.width, 2);
    EXPECT_EQ(info->image.pixels[1], 0xFFFFFFFFu);
    EXPECT_EQ(info->image.pixels[3] >> 24, 0u); // masked
    EXPECT_FALSE(LoadIconA(restest::Instance(), MAKEINTRESOURCEA(146)));
}

// A context can be released once; after that a release returns 0 and its capabilities read as 0.
TEST(Gdi, ScreenContextReportsTheDesktopResolution) {
    HDC dc = GetDC(nullptr);
    ASSERT_TRUE(dc);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 96);
    EXPECT_EQ(ReleaseDC(nullptr, dc), 1);
    EXPECT_EQ(ReleaseDC(nullptr, dc), 0);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 0);
    EXPECT_FALSE(GetDC(HWND::FromValue(0x10000001)));
}

TEST(Gdi, TypedHandlesConvertOnlyToTheirOwnKind) {
    LOGFONTA font;
    font.lfHeight = -16;
    std::strcpy(font.lfFaceName, "Times New Roman");
    HFONT hfont = CreateFontIndirectA(&font);
    ASSERT_TRUE(hfont);
    HGDIOBJ object = KGdiObject(hfont);
    EXPECT_EQ(GetObjectType(object), DWORD{OBJ_FONT});
    EXPECT_EQ(KFontOf(object), hfont);
    EXPECT_FALSE(KBitmapOf(object));
    // The font's value dressed as a bitmap handle must be refused. The font has to outlive this
    // attempt, as the calls below still read and delete it.
    EXPECT_FALSE(DeleteObject(HBITMAP::FromValue(object.Value())));
    LOGFONTA back;
    ASSERT_EQ(GetObjectA(hfont, sizeof back, &back), static_cast<int>(sizeof back));
    EXPECT_EQ(back.lfHeight, -16);
    EXPECT_STREQ(back.lfFaceName, "Times New Roman");
    EXPECT_TRUE(DeleteObject(hfont));
}

} // namespace
