// The notification area: the record's layout, adding and removing icons,
// mouse callbacks and the re-created taskbar.
#include "user_fixture.h"

#include <cstddef>
#include <cstring>

namespace {

using NotifyIconTest = UserTest;

constexpr UINT kCallback = WM_APP + 10;

NOTIFYICONDATAA Record(HWND hwnd, UINT id, const char* tip = "Kestro") {
    NOTIFYICONDATAA nid;
    nid.cbSize = sizeof nid;
    nid.hWnd = hwnd;
    nid.uID = id;
    nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    nid.uCallbackMessage = kCallback;
    nid.hIcon = HICON::FromValue(0x30000001);
    std::strncpy(nid.szTip, tip, sizeof nid.szTip - 1);
    return nid;
}

TEST(NotifyIconRecord, KeepsTheFirst88ByteLayout) {
    EXPECT_EQ(sizeof(NOTIFYICONDATAA), 88u);
    EXPECT_EQ(offsetof(NOTIFYICONDATAA, hWnd), 4u);
    EXPECT_EQ(offsetof(NOTIFYICONDATAA, uCallbackMessage), 16u);
    EXPECT_EQ(offsetof(NOTIFYICONDATAA, hIcon), 20u);
    EXPECT_EQ(offsetof(NOTIFYICONDATAA, szTip), 24u);
}

TEST_F(NotifyIconTest, IconsAreKeyedByWindowAndId) {
    HWND h = Make();
    NOTIFYICONDATAA nid = Record(h, 130);
    EXPECT_TRUE(Shell_NotifyIconA(NIM_ADD, &nid));
    EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, &nid)); // already there
    NOTIFYICONDATAA other = Record(h, 131, "Other");
    EXPECT_TRUE(Shell_NotifyIconA(NIM_ADD, &other));
    ASSERT_EQ(desk.Icons().size(), 2u);
    EXPECT_EQ(desk.FindIcon(h, 130)->tip, "Kestro");
    EXPECT_EQ(desk.FindIcon(h, 130)->icon, nid.hIcon);

    NOTIFYICONDATAA tipOnly = Record(h, 130, "New tip");
    tipOnly.uFlags = NIF_TIP;
    tipOnly.hIcon = HICON();
    EXPECT_TRUE(Shell_NotifyIconA(NIM_MODIFY, &tipOnly));
    EXPECT_EQ(desk.FindIcon(h, 130)->tip, "New tip");
    EXPECT_EQ(desk.FindIcon(h, 130)->icon, nid.hIcon); // not named by uFlags: kept

    nid.uFlags = 0;
    EXPECT_TRUE(Shell_NotifyIconA(NIM_DELETE, &nid));
    EXPECT_FALSE(Shell_NotifyIconA(NIM_DELETE, &nid));
    EXPECT_FALSE(Shell_NotifyIconA(NIM_MODIFY, &nid));
    EXPECT_EQ(desk.Icons().size(), 1u);
}

TEST_F(NotifyIconTest, RefusedRecords) {
    HWND h = Make();
    HWND dead = Make();
    DestroyWindow(dead);
    NOTIFYICONDATAA small = Record(h, 1);
    small.cbSize = 87;
    NOTIFYICONDATAA noWindow = Record(dead, 1);
    NOTIFYICONDATAA good = Record(h, 1);
    EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, &small));
    EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, &noWindow));
    EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, nullptr));
    EXPECT_FALSE(Shell_NotifyIconA(7, &good));
    desk.SetNotifyAreaAvailable(false);
    EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, &good));
    EXPECT_TRUE(desk.Icons().empty());
    EXPECT_FALSE(Shell_NotifyIconA(NIM_DELETE, &good)); // never got in
}

TEST_F(NotifyIconTest, ATipFillingTheFieldKeepsItsFirst63Bytes) {
    HWND h = Make();
    NOTIFYICONDATAA nid = Record(h, 1);
    std::memset(nid.szTip, 'x', sizeof nid.szTip); // no terminator at all
    ASSERT_TRUE(Shell_NotifyIconA(NIM_ADD, &nid));
    EXPECT_EQ(desk.FindIcon(h, 1)->tip, std::string(63, 'x'));
}

TEST_F(NotifyIconTest, MouseActionsArriveAsTheCallbackMessage) {
    HWND h = Make();
    NOTIFYICONDATAA nid = Record(h, 130);
    ASSERT_TRUE(Shell_NotifyIconA(NIM_ADD, &nid));
    desk.RightClickIcon(h, 130);
    desk.DoubleClickIcon(h, 130);
    desk.PumpUntilIdle();
    std::vector<LPARAM> mouse;
    for (const KLogged& l : Logged(kCallback)) {
        EXPECT_EQ(l.hwnd, h);
        EXPECT_EQ(l.wParam, 130u);
        mouse.push_back(l.lParam);
    }
    EXPECT_EQ(mouse, (std::vector<LPARAM>{WM_RBUTTONDOWN, WM_RBUTTONUP, WM_LBUTTONDOWN,
                                          WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}));
}

TEST_F(NotifyIconTest, AReCreatedTaskbarIsEmptyAndEveryTopLevelWindowIsTold) {
    const UINT taskbarCreated = RegisterWindowMessageA("TaskbarCreated");
    HWND hidden = Make(WS_POPUP); // never shown, yet top-level
    HWND frame = Make(WS_OVERLAPPEDWINDOW);
    HWND child = Make(WS_CHILD, frame, 1);
    NOTIFYICONDATAA nid = Record(hidden, 130);
    ASSERT_TRUE(Shell_NotifyIconA(NIM_ADD, &nid));

    desk.RecreateTaskbar();
    desk.PumpUntilIdle();
    EXPECT_TRUE(desk.Icons().empty());
    EXPECT_EQ(MessagesOf(hidden, {taskbarCreated}).size(), 1u);
    EXPECT_EQ(MessagesOf(frame, {taskbarCreated}).size(), 1u);
    EXPECT_TRUE(MessagesOf(child, {taskbarCreated}).empty());
    // The platform forgot the icon too: it can be added again, not modified.
    EXPECT_FALSE(Shell_NotifyIconA(NIM_MODIFY, &nid));
    EXPECT_TRUE(Shell_NotifyIconA(NIM_ADD, &nid));
    EXPECT_EQ(desk.FindIcon(hidden, 130)->tip, "Kestro");
}

TEST_F(NotifyIconTest, AnIconLeavesWithItsWindow) {
    HWND h = Make();
    NOTIFYICONDATAA nid = Record(h, 130);
    ASSERT_TRUE(Shell_NotifyIconA(NIM_ADD, &nid));
    DestroyWindow(h);
    EXPECT_TRUE(desk.Icons().empty());
}

TEST_F(NotifyIconTest, TheVersionComesFromTheDesktop) {
    EXPECT_EQ(GetVersion() & 0xFF, 4u);
    desk.SetVersion(0x0A280003); // 3.10
    EXPECT_EQ(LOBYTE(GetVersion()), 3);
}

} // namespace
