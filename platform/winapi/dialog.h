// The dialog manager: dialogs built from their templates, the standard
// controls they hold (BUTTON, EDIT, STATIC) and the keyboard interface of a
// dialog (Tab, Enter, Escape).
#pragma once

#include "platform/winapi/resource_table.h"
#include "platform/winapi/types.h"
#include "platform/winapi/user.h" // IDOK, IDCANCEL and the other answers

using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);
using LPCDLGTEMPLATEA = const kres::Dialog*;
using LPCDLGTEMPLATE = LPCDLGTEMPLATEA;

// The class of dialog windows.
#define WC_DIALOG "#32770"

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif

// Dialog styles.
#define DS_ABSALIGN 0x01L
#define DS_SYSMODAL 0x02L
#define DS_3DLOOK 0x04L
#define DS_FIXEDSYS 0x08L
#define DS_LOCALEDIT 0x20L
#define DS_SETFONT 0x40L
#define DS_MODALFRAME 0x80L
#define DS_NOIDLEMSG 0x100L
#define DS_SETFOREGROUND 0x200L
#define DS_CENTER 0x0800L

// Edit styles, notifications and messages.
#define ES_LEFT 0x0000L
#define ES_CENTER 0x0001L
#define ES_RIGHT 0x0002L
#define ES_MULTILINE 0x0004L
#define ES_UPPERCASE 0x0008L
#define ES_LOWERCASE 0x0010L
#define ES_PASSWORD 0x0020L
#define ES_AUTOVSCROLL 0x0040L
#define ES_AUTOHSCROLL 0x0080L
#define ES_NOHIDESEL 0x0100L
#define ES_READONLY 0x0800L
#define ES_WANTRETURN 0x1000L
#define ES_NUMBER 0x2000L

#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
#define EN_CHANGE 0x0300
#define EN_UPDATE 0x0400
#define EN_MAXTEXT 0x0501

#define EM_GETSEL 0x00B0
#define EM_SETSEL 0x00B1
#define EM_GETMODIFY 0x00B8
#define EM_SETMODIFY 0x00B9
#define EM_REPLACESEL 0x00C2
#define EM_LIMITTEXT 0x00C5
#define EM_SETLIMITTEXT EM_LIMITTEXT
#define EM_SETREADONLY 0x00CF
#define EM_GETLIMITTEXT 0x00D5

// Button styles, notifications and messages.
#define BS_PUSHBUTTON 0x00000000L
#define BS_DEFPUSHBUTTON 0x00000001L
#define BS_CHECKBOX 0x00000002L
#define BS_AUTOCHECKBOX 0x00000003L
#define BS_RADIOBUTTON 0x00000004L
#define BS_3STATE 0x00000005L
#define BS_AUTO3STATE 0x00000006L
#define BS_GROUPBOX 0x00000007L
#define BS_AUTORADIOBUTTON 0x00000009L
#define BS_OWNERDRAW 0x0000000BL
#define BS_TYPEMASK 0x0000000FL
#define BS_NOTIFY 0x00004000L

#define BN_CLICKED 0
#define BN_SETFOCUS 6
#define BN_KILLFOCUS 7

#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1
#define BM_GETSTATE 0x00F2
#define BM_SETSTATE 0x00F3
#define BM_SETSTYLE 0x00F4
#define BM_CLICK 0x00F5

#define BST_UNCHECKED 0x0000
#define BST_CHECKED 0x0001
#define BST_INDETERMINATE 0x0002

// Static styles and messages.
#define SS_LEFT 0x00000000L
#define SS_CENTER 0x00000001L
#define SS_RIGHT 0x00000002L
#define SS_ICON 0x00000003L
#define SS_TYPEMASK 0x0000001FL
#define SS_NOPREFIX 0x00000080L
#define SS_NOTIFY 0x00000100L

#define STM_SETICON 0x0170
#define STM_GETICON 0x0171

// Keys an edit control moves its caret with.
#ifndef VK_END
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_RIGHT 0x27
#define VK_DELETE 0x2E
#endif

// Dialog messages and codes.
#define WM_NEXTDLGCTL 0x0028
#define WM_GETDLGCODE 0x0087
#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
#define DC_HASDEFID 0x534B

#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
#define DLGC_WANTMESSAGE 0x0004
#define DLGC_HASSETSEL 0x0008
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_RADIOBUTTON 0x0040
#define DLGC_WANTCHARS 0x0080
#define DLGC_STATIC 0x0100
#define DLGC_BUTTON 0x2000

// The dialog's own window bytes, for GetWindowLongPtrA / SetWindowLongPtrA.
#define DWLP_MSGRESULT 0
#define DWLP_DLGPROC 8
#define DWLP_USER 16
#define DLGWINDOWEXTRA 30

// Modeless creation from a template: the dialog window and each control are
// created (hidden unless the template says WS_VISIBLE), WM_INITDIALOG goes to
// the procedure with dwInitParam, and when it returns TRUE the focus goes to
// the first control with WS_TABSTOP. An unknown control class makes creation
// fail with ERROR_CANNOT_FIND_WND_CLASS; a missing template with the
// resource error; NULL is returned and nothing is left behind.
HWND CreateDialogParamA(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent,
                        DLGPROC lpDialogFunc, LPARAM dwInitParam);
HWND CreateDialogIndirectParamA(HINSTANCE hInstance, LPCDLGTEMPLATEA lpTemplate, HWND hWndParent,
                                DLGPROC lpDialogFunc, LPARAM dwInitParam);

// Modal: creates the dialog, disables the owner, shows the dialog through the
// desktop and runs a nested message loop (timers and posted messages keep
// being handled) until EndDialog; returns its result, or -1 when the dialog
// could not be created.
INT_PTR DialogBoxParamA(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent,
                        DLGPROC lpDialogFunc, LPARAM dwInitParam);
INT_PTR DialogBoxIndirectParamA(HINSTANCE hInstance, LPCDLGTEMPLATEA hDialogTemplate,
                                HWND hWndParent, DLGPROC lpDialogFunc, LPARAM dwInitParam);

// Runs the modal loop for a dialog made by CreateDialog*: shows it, disables
// its owner and returns the EndDialog result once it ends (the dialog is then
// hidden, not destroyed). For class libraries that create the dialog
// themselves. -1 for a window that is not a dialog.
INT_PTR KRunModalDialog(HWND hDlg);

// Records the result, re-enables the owner and hides the dialog; a modal loop
// then ends. GetDlgItem is in user.h.
BOOL EndDialog(HWND hDlg, INT_PTR nResult);

LRESULT DefDlgProcA(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam);

// Registers the classes WC_DIALOG, BUTTON, EDIT and STATIC if they are not
// yet; dialog creation does it by itself, a control made on its own needs it.
void KRegisterDialogClasses();

BOOL SetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPCSTR lpString);
UINT GetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPSTR lpString, int cchMax);
BOOL SetDlgItemInt(HWND hDlg, int nIDDlgItem, UINT uValue, BOOL bSigned);
UINT GetDlgItemInt(HWND hDlg, int nIDDlgItem, BOOL* lpTranslated, BOOL bSigned);
LRESULT SendDlgItemMessageA(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam);

// Handles the dialog keys of a message meant for the dialog or one of its
// controls: Tab and Shift+Tab move the focus along the WS_TABSTOP controls,
// Enter sends WM_COMMAND with the default button's id (IDOK when there is
// none), Escape sends WM_COMMAND IDCANCEL. TRUE when the message was taken.
BOOL IsDialogMessageA(HWND hDlg, LPMSG lpMsg);

HWND GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious);

// Dialog units: horizontal base units in the low word, vertical in the high
// word; MapDialogRect converts a rectangle of dialog units to pixels with the
// dialog's font.
LONG GetDialogBaseUnits();
BOOL MapDialogRect(HWND hDlg, LPRECT lpRect);
