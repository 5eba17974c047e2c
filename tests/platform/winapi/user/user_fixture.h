// A fresh headless platform per test, and a window class that records every
// message it gets and lets a test decide how some are answered.
#pragma once

#include "platform/desktop/headless/headless_desktop.h"
#include "platform/winapi.h"
#include "platform/winapi/internal/modal_loop.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

struct KLogged {
    HWND hwnd;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

class UserTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A window of the recording class; top-level unless a parent is given.
    static HWND Make(DWORD style = WS_POPUP, HWND parent = HWND(), int id = 0, LPCSTR text = "");
    // The messages `hwnd` got with these numbers, in order.
    static std::vector<UINT> MessagesOf(HWND hwnd, std::vector<UINT> only);
    static std::vector<KLogged> Logged(UINT message);

    static std::vector<KLogged> s_log;
    // Answers a message instead of the default handling when it returns a value.
    static std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)> s_answer;

    KHeadlessDesktop desk;

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
};
