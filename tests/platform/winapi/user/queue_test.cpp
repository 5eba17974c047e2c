// The queue and the timers on the virtual clock: what comes in which order,
// what is coalesced, what dies with its window.
#include "user_fixture.h"

namespace {

using QueueTest = UserTest;

// The post is made first but handled last: SendMessageA calls the window procedure directly, while
// the posted message waits for the pump.
TEST_F(QueueTest, SentMessagesAreHandledAtOncePostedOnesWhenPumped) {
    HWND h = Make();
    s_log.clear();
    PostMessageA(h, WM_USER + 1, 0, 0);
    SendMessageA(h, WM_USER + 2, 0, 0);
    EXPECT_EQ(MessagesOf(h, {WM_USER + 1, WM_USER + 2}), (std::vector<UINT>{WM_USER + 2}));
    desk.PumpUntilIdle();
    EXPECT_EQ(MessagesOf(h, {WM_USER + 1, WM_USER + 2}),
              (std::vector<UINT>{WM_USER + 2, WM_USER + 1}));
}

// The quit is asked for before the post, yet it is held back until the posted message has been
// taken. GetMessageA answers 1 for a message and 0 for the quit.
TEST_F(QueueTest, QuitComesWhenTheQueueIsOtherwiseEmpty) {
    HWND h = Make();
    PostQuitMessage(3);
    PostMessageA(h, WM_USER, 0, 0);
    MSG msg;
    EXPECT_EQ(GetMessageA(&msg, HWND(), 0, 0), 1);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER));
    EXPECT_EQ(GetMessageA(&msg, HWND(), 0, 0), 0);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 3u);
}

// The tick is already due when the message is posted, and the posted message still goes first.
TEST_F(QueueTest, TimerTicksOnlyWhenNothingIsPosted) {
    HWND h = Make();
    ASSERT_EQ(SetTimer(h, 5, 100, nullptr), 5u);
    // Moves the clock without running the loop, unlike Advance, so the tick stays pending.
    desk.AdvanceClock(100);
    PostMessageA(h, WM_USER, 0, 0);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, HWND(), 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER));
    ASSERT_TRUE(PeekMessageA(&msg, HWND(), 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
    EXPECT_EQ(msg.wParam, 5u);
    EXPECT_FALSE(PeekMessageA(&msg, HWND(), 0, 0, PM_REMOVE));
}

// Ten periods pass before the loop runs, and they merge into a single tick.
TEST_F(QueueTest, PeriodsThatPassUnseenGiveOneTick) {
    HWND h = Make();
    SetTimer(h, 1, 100, nullptr);
    desk.AdvanceClock(1000);
    desk.PumpUntilIdle();
    EXPECT_EQ(Logged(WM_TIMER).size(), 1u);
    // When the loop runs as time passes, every period ticks.
    desk.Advance(1000);
    // The next ten periods, from 1100 to 2000, are each seen by the running loop: 1 + 10 = 11.
    EXPECT_EQ(Logged(WM_TIMER).size(), 11u);
}

// Set at 0 and again at 80, the timer is due at 180. The old due time of 100 passes without a
// tick.
TEST_F(QueueTest, SettingTheSameTimerAgainRestartsItsPeriod) {
    HWND h = Make();
    SetTimer(h, 7, 100, nullptr);
    desk.Advance(80);
    EXPECT_EQ(SetTimer(h, 7, 100, nullptr), 7u);
    desk.Advance(99); // t = 179
    EXPECT_TRUE(Logged(WM_TIMER).empty());
    desk.Advance(1); // t = 180
    EXPECT_EQ(Logged(WM_TIMER).size(), 1u);
}

TEST_F(QueueTest, PeriodsAreClampedToTheTimerLimits) {
    HWND h = Make();
    // A period of 0 is raised to the minimum, so the first tick comes after USER_TIMER_MINIMUM and
    // not at once.
    SetTimer(h, 1, 0, nullptr);
    desk.Advance(USER_TIMER_MINIMUM - 1);
    EXPECT_TRUE(Logged(WM_TIMER).empty());
    desk.Advance(1);
    EXPECT_EQ(Logged(WM_TIMER).size(), 1u);

    // A period past the maximum (a negative count of minutes, say) waits the maximum.
    s_log.clear();
    SetTimer(h, 1, 0xFFFFFFFFu, nullptr);
    // Two steps add up to exactly the maximum, with a pump after each, which shows that the tick
    // comes at that moment and no sooner.
    desk.AdvanceClock(USER_TIMER_MAXIMUM - 1);
    desk.PumpUntilIdle();
    EXPECT_TRUE(Logged(WM_TIMER).empty());
    desk.AdvanceClock(1);
    desk.PumpUntilIdle();
    EXPECT_EQ(Logged(WM_TIMER).size(), 1u);
}

// Without a window the platform picks the id and returns it, and that value is needed to replace
// or kill the timer.
TEST_F(QueueTest, ThreadTimersGetIdsOfTheirOwn) {
    const UINT_PTR a = SetTimer(HWND(), 0, 100, nullptr);
    const UINT_PTR b = SetTimer(HWND(), 0, 100, nullptr);
    EXPECT_NE(a, 0u);
    EXPECT_NE(b, 0u);
    EXPECT_NE(a, b);
    EXPECT_EQ(SetTimer(HWND(), a, 50, nullptr), a); // an existing id is replaced
    EXPECT_TRUE(KillTimer(HWND(), a));
    // Setting the timer again replaced it rather than adding a second one, so a single kill leaves
    // nothing under that id.
    EXPECT_FALSE(KillTimer(HWND(), a));
}

// The timer would tick ten times in 1000 ms. The procedure kills it while its first tick is being
// handled, and no second one may follow.
TEST_F(QueueTest, KillingATimerFromItsOwnTickStopsIt) {
    HWND h = Make();
    s_answer = [](HWND hwnd, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_TIMER) {
            KillTimer(hwnd, w);
            return 0;
        }
        return std::nullopt;
    };
    SetTimer(h, 9, 100, nullptr);
    desk.Advance(1000);
    EXPECT_EQ(Logged(WM_TIMER).size(), 1u);
}

// A destroyed window and a lack of timers both give 0; the last error tells them apart.
TEST_F(QueueTest, SetTimerFailures) {
    HWND dead = Make();
    DestroyWindow(dead);
    SetLastError(0);
    EXPECT_EQ(SetTimer(dead, 1, 100, nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));

    HWND h = Make();
    desk.SetTimersAvailable(false);
    SetLastError(0);
    EXPECT_EQ(SetTimer(h, 1, 100, nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_SYSTEM_RESOURCES));
}

// Both a posted message and a timer are outstanding when the window goes. Neither may turn up at
// the next window, even if that one reuses the slot.
TEST_F(QueueTest, WhatWasQueuedForAWindowDiesWithIt) {
    HWND h = Make();
    SetTimer(h, 1, 100, nullptr);
    PostMessageA(h, WM_USER, 0, 0);
    DestroyWindow(h);
    HWND other = Make(); // may take the dead window's slot
    // Clears what destroying and creating the windows logged, so anything found below came from
    // the queue or the timer.
    s_log.clear();
    desk.Advance(1000);
    EXPECT_TRUE(s_log.empty());
    EXPECT_TRUE(IsWindow(other));
}

// A timer procedure is a plain function with no place for state, so it counts in a global that the
// test resets first.
int g_procCalls = 0;
void CALLBACK CountingProc(HWND, UINT, UINT_PTR, DWORD) {
    ++g_procCalls;
}

TEST_F(QueueTest, OnlyATimerProcedureThatWasSetIsCalled) {
    g_procCalls = 0;
    HWND h = Make();
    SetTimer(h, 2, 100, &CountingProc);
    desk.Advance(100);
    EXPECT_EQ(g_procCalls, 1);
    EXPECT_TRUE(Logged(WM_TIMER).empty()); // the procedure takes the tick
    // A WM_TIMER posted with a code address of its choice runs nothing.
    KillTimer(h, 2);
    PostMessageA(h, WM_TIMER, 2, reinterpret_cast<LPARAM>(&CountingProc));
    desk.PumpUntilIdle();
    EXPECT_EQ(g_procCalls, 1);
}

// Posts once and sends once to HWND_BROADCAST, so each top-level window gets the message twice and
// the child not at all.
TEST_F(QueueTest, BroadcastReachesEveryTopLevelWindowButNoChild) {
    HWND a = Make(WS_POPUP);
    HWND b = Make(WS_OVERLAPPED);
    HWND child = Make(WS_CHILD, a, 1);
    const UINT m = RegisterWindowMessageA("KestroTestBroadcast");
    ASSERT_TRUE(PostMessageA(HWND_BROADCAST, m, 1, 0));
    desk.PumpUntilIdle();
    SendMessageA(HWND_BROADCAST, m, 2, 0);
    for (HWND top : {a, b}) {
        EXPECT_EQ(MessagesOf(top, {m}), (std::vector<UINT>{m, m}));
    }
    EXPECT_TRUE(MessagesOf(child, {m}).empty());
}

// Registered ids lie from 0xC000 to 0xFFFF. Names are compared without regard to case, and an
// empty or null name gives 0.
TEST_F(QueueTest, RegisteredMessageIds) {
    const UINT a = RegisterWindowMessageA("TaskbarCreated");
    EXPECT_GE(a, 0xC000u);
    EXPECT_LE(a, 0xFFFFu);
    EXPECT_EQ(RegisterWindowMessageA("taskbarcreated"), a);
    EXPECT_EQ(RegisterWindowMessageA("TASKBARCREATED"), a);
    EXPECT_NE(RegisterWindowMessageA("TaskbarCreated2"), a);
    SetLastError(0);
    EXPECT_EQ(RegisterWindowMessageA(""), 0u);
    EXPECT_EQ(RegisterWindowMessageA(nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(QueueTest, ALoopWithNothingLeftToComeEndsInsteadOfHanging) {
    HWND h = Make();
    SetTimer(h, 1, 60000, nullptr); // never due: the headless clock only moves when told
    MSG msg;
    // With an empty queue and no script, a real wait would last forever here. GetMessageA returns
    // 0 instead, as for a quit, and the desktop counts the event.
    EXPECT_EQ(GetMessageA(&msg, HWND(), 0, 0), 0);
    EXPECT_EQ(desk.TimesRanOutOfInput(), 1);
}

} // namespace
