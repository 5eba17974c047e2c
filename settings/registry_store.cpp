#include "settings/registry_store.h"

// The object carries no state: any number of them may be made and dropped.
static_assert(sizeof(CRegistryStore) == sizeof(CObject));

namespace {

// HKEY_CURRENT_USER\lpszSubKey opened with the given rights; NULL when it
// cannot be.
HKEY OpenKey(LPCTSTR lpszSubKey, REGSAM samDesired) {
    HKEY hKey = NULL;
    if (::RegOpenKeyExA(HKEY_CURRENT_USER, lpszSubKey, 0, samDesired, &hKey) != ERROR_SUCCESS) {
        return NULL;
    }
    return hKey;
}

// The key opened for writing, or created when it cannot be opened; NULL when
// neither works, with the creation's error in *plResult.
HKEY OpenForWrite(LPCTSTR lpszSubKey, LONG* plResult) {
    *plResult = ERROR_SUCCESS;
    HKEY hKey = OpenKey(lpszSubKey, KEY_WRITE);
    if (hKey) {
        return hKey;
    }
    TCHAR szClass[] = "";
    DWORD dwDisposition = 0;
    *plResult =
        ::RegCreateKeyExA(HKEY_CURRENT_USER, lpszSubKey, 0, szClass, REG_OPTION_NON_VOLATILE,
                          KEY_ALL_ACCESS, NULL, &hKey, &dwDisposition);
    return *plResult == ERROR_SUCCESS ? hKey : NULL;
}

} // namespace

LONG CRegistryStore::WriteString(CString strName, CString strText) {
    LONG lResult = ERROR_SUCCESS;
    HKEY hKey = OpenForWrite(REGISTRY_KEY, &lResult);
    if (!hKey) {
        return lResult;
    }
    const LPCTSTR lpszText = strText;
    lResult = ::RegSetValueExA(hKey, strName, 0, REG_SZ, reinterpret_cast<const BYTE*>(lpszText),
                               static_cast<DWORD>(strText.GetLength()));
    ::RegCloseKey(hKey);
    return lResult;
}

LONG CRegistryStore::WriteDword(CString strName, DWORD dwValue) {
    LONG lResult = ERROR_SUCCESS;
    HKEY hKey = OpenForWrite(REGISTRY_KEY, &lResult);
    if (!hKey) {
        return lResult;
    }
    lResult = ::RegSetValueExA(hKey, strName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwValue),
                               sizeof(dwValue));
    ::RegCloseKey(hKey);
    return lResult;
}

void CRegistryStore::ReadString(CString strName, CString& strTarget) {
    HKEY hKey = OpenKey(REGISTRY_KEY, KEY_READ);
    if (!hKey) {
        return;
    }
    // The size first, so that a stored text of any length up to the cap
    // comes back whole.
    DWORD dwType = 0;
    DWORD cbData = 0;
    if (::RegQueryValueExA(hKey, strName, NULL, &dwType, NULL, &cbData) == ERROR_SUCCESS &&
        cbData <= MAX_TEXT_BYTES) {
        // The buffer still holds the old text, so a read that fails (the
        // value changed meanwhile) gives it back unchanged.
        LPTSTR pBuffer = strTarget.GetBuffer(static_cast<int>(cbData));
        if (::RegQueryValueExA(hKey, strName, NULL, &dwType, reinterpret_cast<LPBYTE>(pBuffer),
                               &cbData) == ERROR_SUCCESS) {
            // The registry adds no NUL: without this, a text shorter than the
            // old one would keep the old one's tail.
            pBuffer[cbData] = '\0';
        }
        strTarget.ReleaseBuffer(-1);
    }
    ::RegCloseKey(hKey);
}

void CRegistryStore::ReadDword(CString strName, int& nTarget) {
    HKEY hKey = OpenKey(REGISTRY_KEY, KEY_READ);
    if (!hKey) {
        return;
    }
    // Read aside: a value shorter than four bytes would otherwise leave part
    // of the old number in place.
    DWORD dwType = 0;
    DWORD dwValue = 0;
    DWORD cbData = sizeof(dwValue);
    if (::RegQueryValueExA(hKey, strName, NULL, &dwType, reinterpret_cast<LPBYTE>(&dwValue),
                           &cbData) == ERROR_SUCCESS &&
        cbData == sizeof(dwValue)) {
        nTarget = static_cast<int>(dwValue);
    }
    ::RegCloseKey(hKey);
}

BOOL CRegistryStore::ValueExists(CString strName) {
    HKEY hKey = OpenKey(REGISTRY_KEY, KEY_ALL_ACCESS);
    if (!hKey) {
        return FALSE;
    }
    const LONG lResult = ::RegQueryValueExA(hKey, strName, NULL, NULL, NULL, NULL);
    ::RegCloseKey(hKey);
    return lResult == ERROR_SUCCESS ? TRUE : FALSE;
}

BOOL CRegistryStore::KeyExists(CString strSubKey) {
    const HKEY hKey = OpenKey(strSubKey, KEY_ALL_ACCESS);
    if (!hKey) {
        return FALSE;
    }
    ::RegCloseKey(hKey);
    return TRUE;
}

void CRegistryStore::CreateKey(CString strSubKey) {
    LONG lResult = ERROR_SUCCESS;
    HKEY hKey = OpenForWrite(strSubKey, &lResult);
    if (hKey) {
        ::RegCloseKey(hKey);
    }
}
