// Small resource tables for the class library's tests: the title, a menu in
// the shape of the tray menu, and a dialog with two edit boxes and buttons.
#pragma once

#include "platform/winapi/types.h"

inline constexpr UINT kMissingStringId = 4242;
inline constexpr UINT kLongStringId = 300;
inline constexpr UINT kStraddlingStringId = 301; // 254 'a', U+00E9, "tail"
inline constexpr const char* kTestAppTitle = "TestApp";

// Menu: one popup holding a separator, "&About..." (ID_APP_ABOUT), "&Exit".
inline constexpr UINT kTestMenuId = 130;
inline constexpr UINT kTestExitId = 32772;
// A frame resource number with both a menu and a title string "Framed\nDoc".
inline constexpr UINT kTitledMenuId = 131;

// Dialog: OK (default), Cancel, edit boxes kNameEdit and kCountEdit, a push
// button kPickButton.
inline constexpr UINT kTestDialogId = 200;
inline constexpr int kNameEdit = 1001;
inline constexpr int kCountEdit = 1002;
inline constexpr int kPickButton = 1003;

inline constexpr UINT kTestBitmapId = 150;

// Registers the tables as the program's module; safe to call repeatedly.
void RegisterClasslibTestResources();
