/*
 * Loads menus by number from the resources of a test module and walks through them with the
 * ordinary menu calls. The fixture installs a new headless desktop before each test. A loaded menu
 * belongs to the test that loaded it, and destroying the top level destroys its submenus too.
 */
#include "platform/desktop/headless/headless_desktop.h"
#include "platform/winapi/error.h"
#include "platform/winapi/resources.h"
#include "platform/winapi/user.h"

#include "test_module.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class LoadMenu : public testing::Test {
protected:
    void SetUp() override { desktop.Install(); }
    KHeadlessDesktop desktop;
};

std::string TextAt(HMENU menu, int position) {
    // The buffer starts empty, so an item without text, such as a separator, gives "".
    char buffer[64] = "";
    GetMenuStringA(menu, static_cast<UINT>(position), buffer, sizeof buffer, MF_BYPOSITION);
    return buffer;
}

TEST_F(LoadMenu, BuildsTheNestedLevelsOfTheTemplate) {
    HMENU menu = LoadMenuA(restest::Instance(), MAKEINTRESOURCEA(130));
    ASSERT_TRUE(menu);
    ASSERT_EQ(GetMenuItemCount(menu), 1);
    EXPECT_EQ(TextAt(menu, 0), "POPUP");
    HMENU popup = GetSubMenu(menu, 0);
    ASSERT_TRUE(popup);

    struct Row {
        int position;
        UINT id; // 0xFFFFFFFF for a popup, 0 for a separator
        const char* text;
    };
    const Row rows[] = {{0, 0, ""}, {1, 100, "&First"}, {2, 0xFFFFFFFF, "Sub"}, {3, 101, "&Last"}};
    ASSERT_EQ(GetMenuItemCount(popup), 4);
    for (const Row& r : rows) {
        EXPECT_EQ(GetMenuItemID(popup, r.position), r.id) << r.position;
        EXPECT_EQ(TextAt(popup, r.position), r.text) << r.position;
    }
    // The id of 0 and the empty text alone would also fit an ordinary item, so the separator flag
    // is checked as well.
    EXPECT_TRUE(GetMenuState(popup, 0, MF_BYPOSITION) & MF_SEPARATOR);

    HMENU sub = GetSubMenu(popup, 2);
    ASSERT_TRUE(sub);
    ASSERT_EQ(GetMenuItemCount(sub), 2);
    EXPECT_EQ(GetMenuItemID(sub, 0), 201u);
    EXPECT_EQ(GetMenuItemID(sub, 1), 202u);
    EXPECT_TRUE(GetMenuState(sub, 1, MF_BYPOSITION) & MF_GRAYED);
    EXPECT_FALSE(GetMenuState(sub, 0, MF_BYPOSITION) & MF_GRAYED);
    EXPECT_TRUE(DestroyMenu(menu));
}

TEST_F(LoadMenu, EveryLoadIsAFreshCopy) {
    HMENU first = LoadMenuA(restest::Instance(), MAKEINTRESOURCEA(130));
    HMENU second = LoadMenuA(restest::Instance(), MAKEINTRESOURCEA(130));
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_NE(first, second);
    // The submenus must differ too: with a shared popup, the removal below would show up in both
    // menus.
    EXPECT_NE(GetSubMenu(first, 0), GetSubMenu(second, 0));
    // Changing one copy leaves the other, and the next load, as in the template.
    EXPECT_TRUE(RemoveMenu(GetSubMenu(first, 0), 0, MF_BYPOSITION));
    EXPECT_TRUE(DestroyMenu(first));
    // The first copy had lost an item and is now destroyed, popup included, while the second still
    // has all four.
    EXPECT_EQ(GetMenuItemCount(GetSubMenu(second, 0)), 4);
    HMENU third = LoadMenuA(restest::Instance(), MAKEINTRESOURCEA(130));
    EXPECT_EQ(GetMenuItemCount(GetSubMenu(third, 0)), 4);
    DestroyMenu(second);
    DestroyMenu(third);

    SetLastError(0);
    // No menu has this number, so the handle is null and the error code tells why.
    EXPECT_FALSE(LoadMenuA(restest::Instance(), MAKEINTRESOURCEA(131)));
    EXPECT_EQ(GetLastError(), DWORD{ERROR_RESOURCE_NAME_NOT_FOUND});
}

} // namespace
