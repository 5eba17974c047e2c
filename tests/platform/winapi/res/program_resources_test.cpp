// The program's own resources, as the platform decodes them.
#include "platform/desktop/headless/headless_desktop.h"
#include "platform/winapi.h"
#include "platform/winapi/internal/gdi_objects.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A COLORREF keeps red in its lowest byte, an image pixel keeps blue there, so the channels change
// places: RGB(255, 63, 0) becomes 0xFFFF3F00.
constexpr std::uint32_t Opaque(COLORREF rgb) {
    return 0xFF000000u | (GetRValue(rgb) << 16) | (GetGValue(rgb) << 8) | GetBValue(rgb);
}

TEST(ProgramResources, BallBitmapsDecodeWithTheirColours) {
    struct Case {
        int id;
        COLORREF main;
        COLORREF corner;
    };
    const Case cases[] = {
        {150, RGB(255, 63, 0), RGB(192, 220, 192)},
        {151, RGB(127, 223, 85), RGB(192, 220, 192)},
        {152, RGB(255, 223, 85), RGB(255, 223, 170)},
    };
    const HINSTANCE program = GetModuleHandleA(nullptr);
    ASSERT_TRUE(program);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        HBITMAP bitmap = LoadBitmapA(program, MAKEINTRESOURCEA(c.id));
        ASSERT_TRUE(bitmap);
        // The image is reached through a pointer obtained from the bitmap, so all checks on it
        // come before DeleteObject.
        const KImage* image = kgdi::BitmapImage(bitmap);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->width, 12);
        EXPECT_EQ(image->height, 12);
        // In 12 rows of 12 pixels the corners are 0, 11, 11 * 12 = 132 and 143.
        for (std::size_t corner :
             {std::size_t{0}, std::size_t{11}, std::size_t{132}, std::size_t{143}}) {
            EXPECT_EQ(image->pixels[corner], Opaque(c.corner)) << "corner " << corner;
        }
        // The main colour only has to occur somewhere; its place is not fixed.
        EXPECT_NE(std::find(image->pixels.begin(), image->pixels.end(), Opaque(c.main)),
                  image->pixels.end());
        EXPECT_TRUE(DeleteObject(bitmap));
    }
}

TEST(ProgramResources, IconsDecodeOpaque) {
    const HINSTANCE program = GetModuleHandleA(nullptr);
    for (int id : {128, 145}) {
        SCOPED_TRACE(id);
        HICON icon = LoadIconA(program, MAKEINTRESOURCEA(id));
        ASSERT_TRUE(icon);
        const KIconInfo* info = kgdi::IconInfo(icon);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->image.width, 32);
        EXPECT_EQ(info->image.height, 32);
        // Every one of the 32 * 32 pixels needs full alpha, so the icon's mask may hide none of
        // them.
        EXPECT_TRUE(std::all_of(info->image.pixels.begin(), info->image.pixels.end(),
                                [](std::uint32_t p) { return (p >> 24) == 0xFF; }));
    }
}

TEST(ProgramResources, AboutBoxShowsItsIcon) {
    // The desktop has to be installed before the dialog creates its windows.
    KHeadlessDesktop desktop;
    desktop.Install();
    const HWND about =
        CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(100), HWND(), nullptr, 0);
    ASSERT_TRUE(about);
    // GW_CHILD gives the first child of the dialog, which here must be the icon control.
    HWND iconControl = GetWindow(about, GW_CHILD);
    ASSERT_TRUE(iconControl);
    // The message returns the icon as a plain number, which has to be turned back into a handle
    // before it can be compared.
    const HICON shown =
        HICON::FromValue(static_cast<std::uint32_t>(SendMessageA(iconControl, STM_GETICON, 0, 0)));
    // Comparing handles works only if loading the same icon again gives the same handle, so the
    // test relies on that as well.
    EXPECT_EQ(shown, LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(145)));
    EXPECT_TRUE(DestroyWindow(about));
}

} // namespace
