// The notification area: the record's layout, adding and removing icons,
// mouse callbacks and the re-created taskbar.
#include "user_fixture.h"

#include "platform/desktop/desktop_input.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace {

using NotifyIconTest = UserTest;

// Goes into each record as uCallbackMessage and later picks the icon's messages out of the window
// log, so another message posted in the same test needs a different number.
// WhatThePressPostedComesBeforeTheRelease takes WM_APP + 11 for that reason.
constexpr UINT kCallback = WM_APP + 10;

// A full-size record that names its message, icon and tip as valid. Tests narrow it afterwards by
// overwriting cbSize or uFlags, while the fields themselves stay filled.
NOTIFYICONDATAA Record(HWND hwnd, UINT id, const char* tip = "Kestro") {
    NOTIFYICONDATAA nid;
    nid.cbSize = sizeof nid;
    nid.hWnd = hwnd;
    nid.uID = id;
    nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    nid.uCallbackMessage = kCallback;
    nid.hIcon = HICON::FromValue(0x30000001);
    // At most 127 characters of the 128-byte field are copied, and strncpy fills the rest of those
    // 127 with zeros when the tip is shorter.
    std::strncpy(nid.szTip, tip, sizeof nid.szTip - 1);
    return nid;
}

// The first form ends 64 bytes into the tip; the balloon's fields follow
// the longer tip of the later forms.
TEST(NotifyIconRecord, KeepsTheDocumentedLayoutOfEachForm) {
    // 24 bytes before the tip plus the 64 tip bytes of the first form: 24 + 64 = 88.
    EXPECT_EQ(NOTIFYICONDATAA_V1_SIZE, 88);
    // An offset of 4 straight after cbSize, and 24 for the tip after hIcon at 20, hold only while
    // handles are 4 bytes wide. A pointer-sized handle would shift every later field.
    EXPECT_EQ(offsetof(NOTIFYICONDATAA, hWnd), 4u);
    EXPECT_EQ(offsetof(NOTIFYICONDATAA, uCallbackMessage), 16u);
    EXPECT_EQ(offsetof(NOTIFYICONDATAA, hIcon), 20u);
    EXPECT_EQ(offsetof(NOTIFYICONDATAA, szTip), 24u);
    // The long tip takes 128 bytes: 24 + 128 = 152. Two 4-byte state fields then lead to szInfo at
    // 160, and its 256 bytes lead to 416.
    EXPECT_EQ(offsetof(NOTIFYICONDATAA, dwState), 152u);
    EXPECT_EQ(offsetof(NOTIFYICONDATAA, szInfo), 160u);
    EXPECT_EQ(offsetof(NOTIFYICONDATAA, uTimeout), 416u);
    // The same offset as uTimeout: the two share one 4-byte slot, so writing one overwrites the
    // other.
    EXPECT_EQ(offsetof(NOTIFYICONDATAA, uVersion), 416u);
    EXPECT_EQ(offsetof(NOTIFYICONDATAA, szInfoTitle), 420u);
    EXPECT_EQ(offsetof(NOTIFYICONDATAA, dwInfoFlags), 484u);
    EXPECT_EQ(NOTIFYICONDATAA_V2_SIZE, 488);
    // The third form adds a 16-byte GUID to the second, 488 + 16 = 504, and the full record one
    // more 4-byte handle, 508.
    EXPECT_EQ(NOTIFYICONDATAA_V3_SIZE, 504);
    EXPECT_EQ(sizeof(NOTIFYICONDATAA), 508u);
}

// Walks one icon through add, modify and delete while a second one with the same window but
// another id stays in place, which shows that both parts of the key count.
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
    // A null icon makes the later check meaningful: if the modify copied fields that uFlags leaves
    // out, the stored icon would become null.
    tipOnly.hIcon = HICON();
    EXPECT_TRUE(Shell_NotifyIconA(NIM_MODIFY, &tipOnly));
    EXPECT_EQ(desk.FindIcon(h, 130)->tip, "New tip");
    EXPECT_EQ(desk.FindIcon(h, 130)->icon, nid.hIcon); // not named by uFlags: kept

    // Removal needs only the window and the id, so it must succeed with no field flagged as valid.
    nid.uFlags = 0;
    EXPECT_TRUE(Shell_NotifyIconA(NIM_DELETE, &nid));
    EXPECT_FALSE(Shell_NotifyIconA(NIM_DELETE, &nid));
    EXPECT_FALSE(Shell_NotifyIconA(NIM_MODIFY, &nid));
    // Only icon 131 is left; the failed delete and modify of 130 neither touched it nor brought
    // 130 back.
    EXPECT_EQ(desk.Icons().size(), 1u);
}

// Each record differs from a good one in a single respect, so a refusal can be put down to that
// respect alone.
TEST_F(NotifyIconTest, RefusedRecords) {
    HWND h = Make();
    HWND dead = Make();
    DestroyWindow(dead);
    NOTIFYICONDATAA small = Record(h, 1);
    // One byte short of the smallest accepted form, 88.
    small.cbSize = 87;
    NOTIFYICONDATAA noWindow = Record(dead, 1);
    NOTIFYICONDATAA good = Record(h, 1);
    EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, &small));
    EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, &noWindow));
    EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, nullptr));
    EXPECT_FALSE(Shell_NotifyIconA(7, &good));
    // Switched off only after the other refusals, which would otherwise fail for want of a
    // notification area and prove nothing about the records.
    desk.SetNotifyAreaAvailable(false);
    EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, &good));
    EXPECT_TRUE(desk.Icons().empty());
    EXPECT_FALSE(Shell_NotifyIconA(NIM_DELETE, &good)); // never got in
}

// A tip that fills its field keeps all but the field's last byte: 64 bytes
// long in the first form, 128 in the later ones. Only cbSize bytes of the
// caller's record are read, so a first-form record may end after the tip.
TEST_F(NotifyIconTest, ATipFillingTheFieldKeepsAllButItsLastByte) {
    const std::pair<DWORD, std::size_t> cases[] = {{NOTIFYICONDATAA_V1_SIZE, 63},
                                                   {NOTIFYICONDATAA_V2_SIZE, 127},
                                                   {sizeof(NOTIFYICONDATAA), 127}};
    // A fresh id for each form, since adding the same window and id a second time is refused.
    UINT id = 1;
    HWND h = Make();
    for (const auto& [cbSize, kept] : cases) {
        NOTIFYICONDATAA nid = Record(h, id);
        nid.cbSize = cbSize;
        std::memset(nid.szTip, 'x', sizeof nid.szTip); // no terminator at all
        // The heap block is exactly cbSize long, so a memory checker can catch a read beyond it.
        // For the first form the block ends with the tip's 64th byte, and no zero follows it.
        auto first = std::make_unique<char[]>(cbSize); // nothing after cbSize to read
        std::memcpy(first.get(), &nid, cbSize);
        ASSERT_TRUE(Shell_NotifyIconA(NIM_ADD, reinterpret_cast<NOTIFYICONDATAA*>(first.get())));
        EXPECT_EQ(desk.FindIcon(h, id)->tip, std::string(kept, 'x')) << cbSize;
        ++id;
    }
}

// Replaces the flags set by Record with NIF_INFO alone, so a modify with this record must leave
// the icon and tip as they are. Tests that want more add flags with |=.
NOTIFYICONDATAA BalloonRecord(HWND hwnd, UINT id, const char* text, const char* title) {
    NOTIFYICONDATAA nid = Record(hwnd, id);
    nid.uFlags = NIF_INFO;
    std::strncpy(nid.szInfo, text, sizeof nid.szInfo - 1);
    std::strncpy(nid.szInfoTitle, title, sizeof nid.szInfoTitle - 1);
    nid.dwInfoFlags = NIIF_WARNING;
    nid.uTimeout = 15000;
    return nid;
}

// The picture and the sound are separate parts of dwInfoFlags: NIIF_NOSOUND may be joined to a
// picture value and must change only `silent`. NIIF_USER comes out as no picture.
TEST_F(NotifyIconTest, ABalloonsPictureAndSoundAreToldInTheDesktopsTerms) {
    struct Case {
        DWORD flags;
        KBalloonIcon icon;
        bool silent;
    };
    const Case cases[] = {
        {NIIF_NONE, KBalloonIcon::kNone, false},
        {NIIF_INFO, KBalloonIcon::kInformation, false},
        {NIIF_WARNING | NIIF_NOSOUND, KBalloonIcon::kWarning, true},
        {NIIF_ERROR, KBalloonIcon::kError, false},
        {NIIF_USER | NIIF_NOSOUND, KBalloonIcon::kNone, true},
    };
    HWND h = Make();
    NOTIFYICONDATAA nid = Record(h, 130);
    ASSERT_TRUE(Shell_NotifyIconA(NIM_ADD, &nid));
    for (const Case& c : cases) {
        NOTIFYICONDATAA balloon = BalloonRecord(h, 130, "Line 4: broken", "menu.dat");
        balloon.dwInfoFlags = c.flags;
        ASSERT_TRUE(Shell_NotifyIconA(NIM_MODIFY, &balloon));
        // The list keeps earlier balloons, so the one just shown is the last entry.
        EXPECT_EQ(desk.Balloons().back().icon, c.icon) << c.flags;
        EXPECT_EQ(desk.Balloons().back().silent, c.silent) << c.flags;
    }
}

TEST_F(NotifyIconTest, NifInfoShowsABalloonFromTheIcon) {
    HWND h = Make();
    NOTIFYICONDATAA nid = Record(h, 130);
    ASSERT_TRUE(Shell_NotifyIconA(NIM_ADD, &nid));
    NOTIFYICONDATAA balloon = BalloonRecord(h, 130, "Line 4: broken", "menu.dat");
    ASSERT_TRUE(Shell_NotifyIconA(NIM_MODIFY, &balloon));
    ASSERT_EQ(desk.Balloons().size(), 1u);
    const KBalloonView& shown = desk.Balloons()[0];
    EXPECT_EQ(shown.hwnd, h);
    EXPECT_EQ(shown.id, 130u);
    EXPECT_EQ(shown.text, "Line 4: broken");
    EXPECT_EQ(shown.title, "menu.dat");
    EXPECT_EQ(shown.flags, DWORD{NIIF_WARNING});
    EXPECT_EQ(shown.timeoutMs, 15000u);
    // Not named by uFlags: the icon and its tip stay.
    EXPECT_EQ(desk.FindIcon(h, 130)->tip, "Kestro");
    EXPECT_EQ(desk.FindIcon(h, 130)->icon, nid.hIcon);

    // An empty text takes it away; fields without a terminator keep all
    // but their last byte.
    NOTIFYICONDATAA away = BalloonRecord(h, 130, "", "");
    // Taking a balloon away is recorded as an entry with empty text, which is why the list holds
    // three entries after the next call, with this one at index 1.
    ASSERT_TRUE(Shell_NotifyIconA(NIM_MODIFY, &away));
    NOTIFYICONDATAA full = BalloonRecord(h, 130, "", "");
    std::memset(full.szInfo, 'i', sizeof full.szInfo);
    std::memset(full.szInfoTitle, 't', sizeof full.szInfoTitle);
    ASSERT_TRUE(Shell_NotifyIconA(NIM_MODIFY, &full));
    ASSERT_EQ(desk.Balloons().size(), 3u);
    EXPECT_EQ(desk.Balloons()[1].text, "");
    // The fields hold 256 and 64 bytes; less the last byte of each, 255 and 63 characters remain.
    EXPECT_EQ(desk.Balloons()[2].text, std::string(255, 'i'));
    EXPECT_EQ(desk.Balloons()[2].title, std::string(63, 't'));

    // One that comes with the icon shows once the icon is there.
    NOTIFYICONDATAA added = BalloonRecord(h, 131, "Hello", "Added");
    // Joins the flags that BalloonRecord dropped, so a single NIM_ADD brings both the icon and its
    // balloon.
    added.uFlags |= NIF_MESSAGE | NIF_ICON | NIF_TIP;
    ASSERT_TRUE(Shell_NotifyIconA(NIM_ADD, &added));
    ASSERT_EQ(desk.Balloons().size(), 4u);
    EXPECT_EQ(desk.Balloons()[3].id, 131u);
}

// The first form of the record has no balloon fields: NIF_INFO in it is
// passed over, and the rest of the record is taken. A missing icon has no
// balloon either.
TEST_F(NotifyIconTest, NoBalloonFromTheFirstFormOrAMissingIcon) {
    HWND h = Make();
    NOTIFYICONDATAA nid = Record(h, 130);
    nid.cbSize = NOTIFYICONDATAA_V1_SIZE;
    ASSERT_TRUE(Shell_NotifyIconA(NIM_ADD, &nid));
    NOTIFYICONDATAA first = BalloonRecord(h, 130, "Line 4: broken", "menu.dat");
    first.cbSize = NOTIFYICONDATAA_V1_SIZE;
    // The tip is the witness that the call was carried out: it must change although the balloon in
    // the same record is ignored.
    first.uFlags |= NIF_TIP;
    std::strcpy(first.szTip, "New tip");
    EXPECT_TRUE(Shell_NotifyIconA(NIM_MODIFY, &first));
    EXPECT_EQ(desk.FindIcon(h, 130)->tip, "New tip");
    // This record has the full size, so the refusal comes from the unknown id and not from the
    // form.
    NOTIFYICONDATAA missing = BalloonRecord(h, 999, "Line 4: broken", "menu.dat");
    EXPECT_FALSE(Shell_NotifyIconA(NIM_MODIFY, &missing));
    EXPECT_TRUE(desk.Balloons().empty());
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
    // The right click gives the first two messages. The double click gives the other four: a whole
    // first click, then WM_LBUTTONDBLCLK in place of the second press, and its release.
    EXPECT_EQ(mouse, (std::vector<LPARAM>{WM_RBUTTONDOWN, WM_RBUTTONUP, WM_LBUTTONDOWN,
                                          WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}));
}

// Feeds single actions in directly. kActivate gives only the double-click message and a release,
// without the first click that DoubleClickIcon also sends.
TEST_F(NotifyIconTest, EachActionOfADesktopArrivesAsItsMouseMessages) {
    struct Case {
        KIconAction action;
        std::vector<LPARAM> mouse;
    };
    const Case cases[] = {
        {KIconAction::kContextMenu, {WM_RBUTTONDOWN, WM_RBUTTONUP}},
        {KIconAction::kClick, {WM_LBUTTONDOWN, WM_LBUTTONUP}},
        {KIconAction::kActivate, {WM_LBUTTONDBLCLK, WM_LBUTTONUP}},
        {KIconAction::kSecondaryActivate, {WM_MBUTTONDOWN, WM_MBUTTONUP}},
    };
    HWND h = Make();
    NOTIFYICONDATAA nid = Record(h, 130);
    ASSERT_TRUE(Shell_NotifyIconA(NIM_ADD, &nid));
    for (const Case& c : cases) {
        // The log runs on across the loop, so without this each case would also see the messages
        // of the cases before it.
        s_log.clear();
        KInputIconAction(h, 130, c.action);
        desk.PumpUntilIdle();
        std::vector<LPARAM> mouse;
        for (const KLogged& l : Logged(kCallback)) {
            mouse.push_back(l.lParam);
        }
        EXPECT_EQ(mouse, c.mouse) << "action " << static_cast<int>(c.action);
    }
}

// The press and the release are input of their own: what the program posted
// when it heard of the press comes before the release, as it would from a
// native notification area.
TEST_F(NotifyIconTest, WhatThePressPostedComesBeforeTheRelease) {
    constexpr UINT kPosted = WM_APP + 11;
    HWND h = Make();
    NOTIFYICONDATAA nid = Record(h, 130);
    ASSERT_TRUE(Shell_NotifyIconA(NIM_ADD, &nid));
    // Posts kPosted from inside the handling of the press and returns no answer of its own. Were
    // press and release queued together, kPosted would land behind the release and the order
    // checked below would fail.
    s_answer = [](HWND hwnd, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (message == kCallback && lParam == WM_RBUTTONDOWN) {
            PostMessageA(hwnd, kPosted, 0, 0);
        }
        return std::nullopt;
    };
    desk.RightClickIcon(h, 130);
    desk.PumpUntilIdle();
    std::vector<std::pair<UINT, LPARAM>> heard;
    for (const KLogged& l : s_log) {
        if (l.message == kCallback || l.message == kPosted) {
            // Only the callback's lParam says anything here, so the posted message is noted with
            // 0.
            heard.emplace_back(l.message, l.message == kCallback ? l.lParam : 0);
        }
    }
    EXPECT_EQ(heard, (std::vector<std::pair<UINT, LPARAM>>{
                         {kCallback, WM_RBUTTONDOWN}, {kPosted, 0}, {kCallback, WM_RBUTTONUP}}));
}

TEST_F(NotifyIconTest, AReCreatedTaskbarIsEmptyAndEveryTopLevelWindowIsTold) {
    // Registering the same string gives the same number throughout, so this matches the message
    // sent when the taskbar comes back.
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
    // Adding succeeds only because the old entry is gone; a window and id still known would be
    // refused as a duplicate.
    EXPECT_TRUE(Shell_NotifyIconA(NIM_ADD, &nid));
    EXPECT_EQ(desk.FindIcon(hidden, 130)->tip, "Kestro");
}

// No NIM_DELETE is sent: destroying the window alone has to clear its icon.
TEST_F(NotifyIconTest, AnIconLeavesWithItsWindow) {
    HWND h = Make();
    NOTIFYICONDATAA nid = Record(h, 130);
    ASSERT_TRUE(Shell_NotifyIconA(NIM_ADD, &nid));
    DestroyWindow(h);
    EXPECT_TRUE(desk.Icons().empty());
}

TEST_F(NotifyIconTest, TheVersionComesFromTheDesktop) {
    // The low byte of the value is the major version; the mask drops the minor version and the
    // build above it.
    EXPECT_EQ(GetVersion() & 0xFF, 4u);
    desk.SetVersion(0x0A280003); // 3.10
    EXPECT_EQ(LOBYTE(GetVersion()), 3);
}

} // namespace
