// Temporary: stands in until the real calls land.
#include "platform/winapi.h"

BOOL CreateProcessA(LPCSTR, LPSTR, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL, DWORD,
                    LPVOID, LPCSTR, LPSTARTUPINFOA, LPPROCESS_INFORMATION) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
}
BOOL ShellExecuteExA(SHELLEXECUTEINFOA*) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
}
HRESULT SHGetFolderPathA(HWND, int, HANDLE, DWORD, LPSTR) {
    return E_FAIL;
}
