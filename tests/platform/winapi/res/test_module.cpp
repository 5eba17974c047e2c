/*
 * Builds the resource tables the tests look things up in and registers them as one module. The
 * bitmap and icon files are made in memory by the bmptest builders, and the tables point straight
 * into those bytes. Instance() hands the finished module over and gives back its handle.
 */
#include "test_module.h"

#include "bmp_builder.h"

#include <vector>

namespace restest {
namespace {

// The last number is the length in bytes, not characters: id 2 has three characters but 5 bytes.
const kres::StringEntry kStrings[] = {
    {1, "Hello", 5},
    {2, "\xC3\xA9t\xC3\xA9", 5},
    {17, "block two", 9},
    {40, "", 0},
};

// MF_POPUP 0x10, MF_END 0x80, MF_SEPARATOR 0x800, MF_GRAYED 0x1.
const kres::MenuEntry kMenuEntries[] = {
    {0x10 | 0x80, 0, "POPUP"}, {0x800, 0, nullptr},   {0, 100, "&First"},
    {0x10, 0, "Sub"},          {0, 201, "Inner one"}, {0x1 | 0x80, 202, "Inner two"},
    {0x80, 101, "&Last"},
};

const kres::Menu kMenus[] = {{130, kMenuEntries, std::size(kMenuEntries)}};

const kres::DialogControl kControls[] = {
    {"BUTTON", "OK", -1, 1, 0x50010001, 0, 139, 65, 50, 14},
    {"EDIT", "", -1, 1008, 0x50812080, 0, 109, 18, 29, 12},
};

const kres::Dialog kDialogs[] = {
    {134, "Options", 0x80C800C0, 0, 0, 0, 256, 86, "MS Sans Serif", 8, kControls, 2},
};

const std::vector<std::uint32_t> kPalette = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

// Must be defined before kBitmaps, which takes its data pointer and size during initialisation.
const bmptest::Bytes kBall =
    bmptest::BmpFile(5, 3, 4, kPalette, {9, 9, 9, 9, 9, 9, 15, 9, 15, 9, 9, 9, 9, 9, 9});
const unsigned char kBroken[] = {'B', 'M', 1, 2, 3};
const bmptest::Bytes kIcon = bmptest::IcoFile(2, 4, kPalette, {0, 15, 15, 0}, {0, 0, 0, 1});

const kres::Blob kBitmaps[] = {
    {150, kBall.data(), kBall.size()},
    {151, kBroken, sizeof kBroken},
};

const kres::Blob kIcons[] = {{145, kIcon.data(), kIcon.size()}};

const kres::Module kModule = {
    0x040C,
    kStrings,
    std::size(kStrings),
    kMenus,
    std::size(kMenus),
    kDialogs,
    1,
    kBitmaps,
    std::size(kBitmaps),
    kIcons,
    1,
    nullptr,
};

} // namespace

// The static makes registration happen once, on the first call; later calls return the same
// handle.
HINSTANCE Instance() {
    static HINSTANCE instance = kres::RegisterModule(kModule);
    return instance;
}

} // namespace restest
