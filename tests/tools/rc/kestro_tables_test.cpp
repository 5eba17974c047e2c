// The program's compiled resources hold exactly what the program and the
// platform look up: numbers, texts, layouts, styles, pictures, version.
#define KESTRO_RC_NO_REGISTER
#include "kestro_rc.cpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// ExpectControls adds these two bits to each row's style, so the rows list only what differs.
constexpr DWORD kChildVisible = 0x40000000 | 0x10000000;
constexpr DWORD WS_GROUP_ = 0x00020000, WS_TABSTOP_ = 0x00010000, WS_BORDER_ = 0x00800000;
constexpr DWORD SS_ICON_ = 0x3, SS_NOPREFIX_ = 0x80;
constexpr DWORD BS_DEFPUSHBUTTON_ = 0x1, BS_GROUPBOX_ = 0x7;
constexpr DWORD ES_AUTOHSCROLL_ = 0x80, ES_NUMBER_ = 0x2000;
// Together 0x80C800C0, compared as a whole with the style of both dialogs.
constexpr DWORD kDialogStyle = 0x80000000 /*WS_POPUP*/ | 0x00C00000 /*WS_CAPTION*/ |
                               0x00080000 /*WS_SYSMENU*/ | 0x80 /*DS_MODALFRAME*/ |
                               0x40 /*DS_SETFONT*/;

// Returns NULL for an unknown id; the tests assert on that before they use the dialog.
const kres::Dialog* FindDialog(UINT id) {
    for (std::size_t i = 0; i < kModule.dialogCount; ++i) {
        if (kModule.dialogs[i].id == id)
            return &kModule.dialogs[i];
    }
    return nullptr;
}

// Serves bitmaps and icons alike, since both tables are arrays of Blob.
const kres::Blob* FindBlob(const kres::Blob* blobs, std::size_t count, UINT id) {
    for (std::size_t i = 0; i < count; ++i) {
        if (blobs[i].id == id)
            return &blobs[i];
    }
    return nullptr;
}

// Little-endian: bytes 28 00 00 00 give 40. The top byte is cast before its shift, because as a
// promoted int a value of 0x80 or more would run into the sign bit.
std::uint32_t U32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint16_t U16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

TEST(KestroResources, StringTable) {
    struct Row {
        UINT id;
        const char* text;
    } rows[] = {
        {128, "Kestro"},
        {129, "1.00"},
        {4096, "Error ! Invalid duration.\nPlease type a correct duration.\n (minimum duration: 1 "
               "minute)"},
        {4097, "You don't have the right to write data in the registry."},
        {4098, "The new settings could not be saved, so Kestro goes on with the ones it had:"},
        {8192, "Kestro"},
        {9216, "Notification"},
        {9217, "Check for modifications every"},
        {9218, "minutes"},
        {9219, "File to check"},
        {9220, "Select File"},
        {10244, "5"},
        {10246, "C:\\"},
        {10247, "Software\\Dornhaven\\Kestro"},
        {10250, "ChkTime"},
        {10251, "ChkPath"},
        {10252, "v"},
        {57344, "Kestro"},
        {57345, "Ready"},
    };
    EXPECT_EQ(kModule.language, 0x040C);
    // Must stop the test on a mismatch, as the loop below indexes both tables with one counter.
    // The order of the strings is thereby checked too.
    ASSERT_EQ(kModule.stringCount, std::size(rows)); // and so no string 130
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(kModule.strings[i].id, rows[i].id);
        // Built from pointer and length, so a wrong stored length fails even where the characters
        // agree.
        EXPECT_EQ(std::string(kModule.strings[i].text, kModule.strings[i].length), rows[i].text)
            << rows[i].id;
    }
    // Index 12 is string 10246, whose escaped backslash must count as one character.
    EXPECT_EQ(kModule.strings[12].length, 3u); // C : backslash
}

// The menu is a flat list: the popup's own entry comes first, then its items. 0x10 marks a popup,
// 0x800 a separator and 0x80 the last entry of a level, which is why both the popup and Exit carry
// it.
TEST(KestroResources, TrayMenu) {
    ASSERT_EQ(kModule.menuCount, 1u);
    const kres::Menu& m = kModule.menus[0];
    EXPECT_EQ(m.id, 130u);
    struct Row {
        UINT flags;
        UINT id;
        const char* text;
    } rows[] = {
        {0x10 | 0x80, 0, "POPUP"}, {0x800, 0, nullptr}, {0, 57664, "&About..."},
        {0, 32771, "&Options..."}, {0x800, 0, nullptr}, {0x80, 32772, "&Exit"},
    };
    ASSERT_EQ(m.count, std::size(rows));
    for (std::size_t i = 0; i < m.count; ++i) {
        EXPECT_EQ(m.entries[i].flags, rows[i].flags) << i;
        EXPECT_EQ(m.entries[i].id, rows[i].id) << i;
        // A separator must have no text pointer at all; an empty string would fail.
        if (rows[i].text) {
            EXPECT_STREQ(m.entries[i].text, rows[i].text) << i;
        } else {
            EXPECT_EQ(m.entries[i].text, nullptr) << i;
        }
    }
}

struct ControlRow {
    const char* cls;
    int id;
    const char* text; // nullptr: the text is a resource number
    short x, y, cx, cy;
    DWORD style;
};

// Compares the controls by position, so their order in the dialog, which is also the tab order,
// counts as well. The number of controls is asserted first, because the loop indexes both lists.
void ExpectControls(const kres::Dialog& d, const std::vector<ControlRow>& rows) {
    ASSERT_EQ(d.count, rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const kres::DialogControl& c = d.controls[i];
        const ControlRow& r = rows[i];
        EXPECT_STREQ(c.className, r.cls) << i;
        EXPECT_EQ(c.id, r.id) << i;
        // A null text in the row skips this check and leaves it to the caller.
        if (r.text) {
            EXPECT_STREQ(c.text, r.text) << i;
        }
        EXPECT_EQ(c.x, r.x) << i;
        EXPECT_EQ(c.y, r.y) << i;
        EXPECT_EQ(c.cx, r.cx) << i;
        EXPECT_EQ(c.cy, r.cy) << i;
        // Equality of the full style, so an extra bit fails as much as a lacking one.
        EXPECT_EQ(c.style, kChildVisible | r.style) << i;
        EXPECT_EQ(c.exStyle, 0u) << i;
    }
}

// Three rows pass a null text: the icon, which has a number instead, and the two long texts, of
// which only the line count is checked after ExpectControls.
TEST(KestroResources, AboutBox) {
    const kres::Dialog* d = FindDialog(100);
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->caption, "About Kestro - Quorvane");
    EXPECT_EQ(d->style, kDialogStyle);
    EXPECT_EQ(d->x, 0);
    EXPECT_EQ(d->y, 0);
    EXPECT_EQ(d->cx, 235);
    EXPECT_EQ(d->cy, 71);
    EXPECT_STREQ(d->fontName, "MS Sans Serif");
    EXPECT_EQ(d->pointSize, 8);
    ExpectControls(
        *d, {
                {"STATIC", -1, nullptr, 7, 13, 20, 20, SS_ICON_},
                {"STATIC", -1, "Quorvane - version 1.1", 38, 7, 132, 8, SS_NOPREFIX_ | WS_GROUP_},
                {"STATIC", -1, nullptr, 38, 20, 139, 18, WS_GROUP_},
                {"BUTTON", 1, "OK", 178, 7, 50, 14, BS_DEFPUSHBUTTON_ | WS_GROUP_ | WS_TABSTOP_},
                {"STATIC", -1, nullptr, 39, 41, 189, 23, WS_GROUP_},
            });
    // The icon control names its picture by number: 145 is the icon the Icons test looks up.
    EXPECT_EQ(d->controls[0].text, nullptr);
    EXPECT_EQ(d->controls[0].textOrdinal, 145);
    // the copyright notice and the acknowledgement run over two lines each
    for (std::size_t i : {2u, 4u}) {
        std::string text = d->controls[i].text;
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    }
}

TEST(KestroResources, OptionsDialog) {
    const kres::Dialog* d = FindDialog(134);
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->caption, "Options");
    EXPECT_EQ(d->style, kDialogStyle);
    EXPECT_EQ(d->cx, 256);
    EXPECT_EQ(d->cy, 86);
    EXPECT_STREQ(d->fontName, "MS Sans Serif");
    EXPECT_EQ(d->pointSize, 8);
    // Comes to 0x00810080; only the minutes field, 1008, adds ES_NUMBER_ to it.
    const DWORD edit = WS_BORDER_ | WS_TABSTOP_ | ES_AUTOHSCROLL_;
    ExpectControls(*d,
                   {
                       {"BUTTON", 1, "OK", 139, 65, 50, 14, BS_DEFPUSHBUTTON_ | WS_TABSTOP_},
                       {"BUTTON", 2, "Cancel", 199, 65, 50, 14, WS_TABSTOP_},
                       {"EDIT", 1007, "", 58, 37, 130, 12, edit},
                       {"STATIC", 1010, "Check for modifications every", 13, 20, 94, 8, WS_GROUP_},
                       {"EDIT", 1008, "", 109, 18, 29, 12, edit | ES_NUMBER_},
                       {"STATIC", 1011, "minutes", 143, 21, 25, 8, WS_GROUP_},
                       {"BUTTON", 1009, "Notification", 7, 7, 242, 50, BS_GROUPBOX_},
                       {"STATIC", 1012, "File to check", 13, 39, 42, 8, WS_GROUP_},
                       {"BUTTON", 1005, "Select File", 191, 36, 50, 14, WS_TABSTOP_},
                   });
}

// The defaulted comparison is what lets EXPECT_EQ and InPalette compare whole colours.
struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

// Pixel (x, y) from the top of a 4-bit bottom-up DIB.
Rgb Pixel4(const unsigned char* dib, int x, int y) {
    auto width = static_cast<int>(U32(dib + 4));
    auto height = static_cast<int>(U32(dib + 8));
    // The header's first field is its own size, so adding it leads to the palette: 16 entries of 4
    // bytes, with the pixels right behind.
    const unsigned char* palette = dib + U32(dib);
    const unsigned char* bits = palette + 16 * 4;
    // Rows are padded to whole 32-bit words: 12 pixels take 48 bits, (48 + 31) / 32 = 2 words, so
    // 8 bytes.
    int rowBytes = ((width * 4 + 31) / 32) * 4;
    // The bottom row is stored first: in a picture 12 high, y = 0 lies at 11 * 8 = 88. Each byte
    // holds two pixels, hence x / 2.
    unsigned char byte = bits[(height - 1 - y) * rowBytes + x / 2];
    // The left pixel of a pair sits in the high four bits.
    int index = x % 2 == 0 ? byte >> 4 : byte & 0x0F;
    // Palette entries are stored blue, green, red, so the order is turned round here.
    return {palette[index * 4 + 2], palette[index * 4 + 1], palette[index * 4]};
}

// Tells only that the palette offers the colour, not that a pixel uses it.
bool InPalette(const unsigned char* dib, Rgb colour) {
    const unsigned char* palette = dib + U32(dib);
    for (int i = 0; i < 16; ++i) {
        if (Rgb{palette[i * 4 + 2], palette[i * 4 + 1], palette[i * 4]} == colour)
            return true;
    }
    return false;
}

TEST(KestroResources, BallBitmaps) {
    struct Row {
        UINT id;
        Rgb main;
        Rgb corner;
    } rows[] = {
        {150, {255, 63, 0}, {192, 220, 192}},
        {151, {127, 223, 85}, {192, 220, 192}},
        {152, {255, 223, 85}, {255, 223, 170}},
    };
    ASSERT_EQ(kModule.bitmapCount, std::size(rows));
    for (const Row& r : rows) {
        const kres::Blob* b = FindBlob(kModule.bitmaps, kModule.bitmapCount, r.id);
        ASSERT_NE(b, nullptr) << r.id;
        // File header, info header, 16 palette entries and 12 rows of 8 bytes: 214 in all.
        // Asserted before the fields and pixels are read, so that those reads stay inside the
        // blob.
        ASSERT_GE(b->size, 14u + 40u + 64u + 12u * 8u);
        EXPECT_EQ(b->bytes[0], 'B');
        EXPECT_EQ(b->bytes[1], 'M');
        EXPECT_EQ(U32(b->bytes + 2), b->size);
        // The DIB starts behind the 14-byte file header; Pixel4 and InPalette expect a pointer to
        // it.
        const unsigned char* dib = b->bytes + 14;
        EXPECT_EQ(U32(dib), 40u);
        EXPECT_EQ(U32(dib + 4), 12u);
        EXPECT_EQ(U32(dib + 8), 12u);
        EXPECT_EQ(U16(dib + 14), 4); // bits per pixel
        // The four corners lie outside the ball and must all show the background colour.
        for (auto [x, y] : {std::pair{0, 0}, {11, 0}, {0, 11}, {11, 11}})
            EXPECT_EQ(Pixel4(dib, x, y), r.corner) << r.id << " corner " << x << "," << y;
        EXPECT_TRUE(InPalette(dib, r.main)) << r.id;
        // A pixel at the middle must differ from the background, so a blank picture fails.
        EXPECT_NE(Pixel4(dib, 6, 6), r.corner) << r.id;
    }
}

struct IconImage {
    int width, height, bitCount;
    bool maskClear;
};

// Walks an icon file: a 6-byte header with the count at offset 4, then 16-byte entries, each with
// the offset of its image in the last four bytes.
std::vector<IconImage> IconImages(const kres::Blob& b) {
    std::vector<IconImage> images;
    int count = U16(b.bytes + 4);
    for (int i = 0; i < count; ++i) {
        const unsigned char* entry = b.bytes + 6 + 16 * i;
        const unsigned char* dib = b.bytes + U32(entry + 12);
        auto w = static_cast<int>(U32(dib + 4));
        // An icon's DIB height counts the colour rows and the mask rows together, so a stored 64
        // means 32.
        auto h = static_cast<int>(U32(dib + 8)) / 2;
        int bits = U16(dib + 14);
        // For 32 x 32 at 4 bits the colours take 16 * 32 = 512 bytes and the one-bit mask 4 * 32 =
        // 128.
        std::size_t xorSize = static_cast<std::size_t>(((w * bits + 31) / 32) * 4 * h);
        std::size_t andSize = static_cast<std::size_t>(((w + 31) / 32) * 4 * h);
        // The mask follows header, palette and colours. The 16 palette entries hold for 4-bit
        // images, the depth the Icons test expects.
        const unsigned char* mask = dib + 40 + 16 * 4 + xorSize;
        // The end is checked first, so a mask reaching past the blob counts as not clear and is
        // never read.
        bool clear = mask + andSize <= b.bytes + b.size &&
                     std::all_of(mask, mask + andSize, [](unsigned char c) { return c == 0; });
        images.push_back({w, h, bits, clear});
    }
    return images;
}

TEST(KestroResources, Icons) {
    ASSERT_EQ(kModule.iconCount, 2u);
    EXPECT_EQ(kModule.icons[0].id, 128u); // the first group is the program file's icon
    auto app = IconImages(kModule.icons[0]);
    // Asserted before the images are indexed; the larger one has to come first.
    ASSERT_EQ(app.size(), 2u);
    EXPECT_EQ(app[0].width, 32);
    EXPECT_EQ(app[0].height, 32);
    EXPECT_EQ(app[1].width, 16);
    EXPECT_EQ(app[1].height, 16);
    const kres::Blob* about = FindBlob(kModule.icons, kModule.iconCount, 145);
    ASSERT_NE(about, nullptr);
    auto aboutImages = IconImages(*about);
    ASSERT_EQ(aboutImages.size(), 1u);
    EXPECT_EQ(aboutImages[0].width, 32);
    EXPECT_EQ(aboutImages[0].height, 32);
    // The about icon joins the other two, so that one loop checks depth and mask of all three.
    app.push_back(aboutImages[0]);
    for (const IconImage& image : app) {
        EXPECT_EQ(image.bitCount, 4);
        // A set mask bit makes a pixel transparent, so an all-zero mask means a fully opaque icon.
        EXPECT_TRUE(image.maskClear) << "a transparent pixel in a " << image.width << " icon";
    }
}

TEST(KestroResources, VersionRecord) {
    ASSERT_NE(kModule.version, nullptr);
    const kres::Version& v = *kModule.version;
    const WORD expected[4] = {1, 0, 0, 1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(v.fileVersion[i], expected[i]);
        EXPECT_EQ(v.productVersion[i], expected[i]);
    }
    EXPECT_EQ(v.flagsMask, 0x3Fu);
    EXPECT_EQ(v.flags, 0u);
    EXPECT_EQ(v.os, 0x4u);       // VOS__WINDOWS32
    EXPECT_EQ(v.fileType, 0x1u); // VFT_APP
    EXPECT_EQ(v.fileSubtype, 0u);
    EXPECT_EQ(v.language, 0x040C);
    EXPECT_EQ(v.codePage, 1200);
    const char* rows[][2] = {
        {"Comments", ""},
        {"CompanyName", "Orlan Dornhaven"},
        {"FileDescription", "Application Kestro"},
        {"FileVersion", "1, 0, 0, 1"},
        {"InternalName", "Kestro"},
        {"LegalCopyright", nullptr},
        {"LegalTrademarks", ""},
        {"OriginalFilename", "Kestro.EXE"},
        {"PrivateBuild", ""},
        {"ProductName", "Application Kestro"},
        {"ProductVersion", "1, 0, 0, 1"},
        {"SpecialBuild", ""},
    };
    // Names and values are compared by position, so the counts must agree before the loop starts.
    ASSERT_EQ(v.count, std::size(rows));
    for (std::size_t i = 0; i < v.count; ++i) {
        EXPECT_STREQ(v.strings[i].name, rows[i][0]);
        if (rows[i][1]) {
            EXPECT_STREQ(v.strings[i].value, rows[i][1]) << rows[i][0];
        } else {
            EXPECT_GT(std::strlen(v.strings[i].value), 0u) << rows[i][0];
        }
    }
}

} // namespace
