// The GDI operations the program uses: a screen device context and its
// resolution, bitmaps and fonts as GDI objects.
#pragma once

#include "platform/winapi/types.h"

#define HORZSIZE 4
#define VERTSIZE 6
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define NUMCOLORS 24
#define LOGPIXELSX 88
#define LOGPIXELSY 90

#define LF_FACESIZE 32

#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_EXTRALIGHT 200
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_REGULAR 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_DEMIBOLD 600
#define FW_BOLD 700
#define FW_EXTRABOLD 800
#define FW_HEAVY 900

#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define OUT_DEFAULT_PRECIS 0
#define CLIP_DEFAULT_PRECIS 0
#define DEFAULT_QUALITY 0
#define DEFAULT_PITCH 0
#define FF_DONTCARE 0x00
#define FF_ROMAN 0x10
#define FF_SWISS 0x20

#define GetRValue(rgb) (static_cast<BYTE>((rgb)&0xFF))
#define GetGValue(rgb) (static_cast<BYTE>(((rgb) >> 8) & 0xFF))
#define GetBValue(rgb) (static_cast<BYTE>(((rgb) >> 16) & 0xFF))

#define OBJ_FONT 6
#define OBJ_BITMAP 7

struct LOGFONTA {
    LONG lfHeight = 0;
    LONG lfWidth = 0;
    LONG lfEscapement = 0;
    LONG lfOrientation = 0;
    LONG lfWeight = 0;
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    BYTE lfCharSet = 0;
    BYTE lfOutPrecision = 0;
    BYTE lfClipPrecision = 0;
    BYTE lfQuality = 0;
    BYTE lfPitchAndFamily = 0;
    CHAR lfFaceName[LF_FACESIZE] = {};
};
using LOGFONT = LOGFONTA;
using LPLOGFONTA = LOGFONTA*;
using LPLOGFONT = LOGFONTA*;
static_assert(sizeof(LOGFONTA) == 60);

struct BITMAP {
    LONG bmType = 0;
    LONG bmWidth = 0;
    LONG bmHeight = 0;
    LONG bmWidthBytes = 0;
    WORD bmPlanes = 0;
    WORD bmBitsPixel = 0;
    LPVOID bmBits = nullptr;
};
using LPBITMAP = BITMAP*;

// A device context for the screen (hWnd NULL) or for a window's client area;
// both report the desktop's resolution. ReleaseDC returns 1, or 0 for a
// handle GetDC did not give; DeleteDC frees one that a print dialog returned.
// GetDC of a window that does not exist gives NULL.
HDC GetDC(HWND hWnd);
int ReleaseDC(HWND hWnd, HDC hDC);
BOOL DeleteDC(HDC hdc);
int GetDeviceCaps(HDC hdc, int index);

HFONT CreateFontIndirectA(const LOGFONTA* lplf);

// Bitmaps and fonts live in one table of GDI objects, so a typed handle and
// its HGDIOBJ carry the same number; these conversions keep it. Converting
// an object of the wrong kind gives NULL.
HGDIOBJ KGdiObject(HBITMAP h);
HGDIOBJ KGdiObject(HFONT h);
HBITMAP KBitmapOf(HGDIOBJ h);
HFONT KFontOf(HGDIOBJ h);

// Frees the object; FALSE for a stale or unknown handle (ERROR_INVALID_HANDLE).
BOOL DeleteObject(HGDIOBJ ho);
BOOL DeleteObject(HBITMAP ho);
BOOL DeleteObject(HFONT ho);

// OBJ_BITMAP, OBJ_FONT or 0.
DWORD GetObjectType(HGDIOBJ h);

// Fills a BITMAP (bitmaps; bmBits is NULL) or a LOGFONTA (fonts) and returns
// the bytes written; with a null buffer returns the size needed; 0 on failure.
int GetObjectA(HGDIOBJ h, int c, LPVOID pv);
int GetObjectA(HBITMAP h, int c, LPVOID pv);
int GetObjectA(HFONT h, int c, LPVOID pv);
