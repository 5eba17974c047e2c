#include "settings/init_registry.h"

#include "resource.h"
#include "settings/registry_store.h"

#include <cstdlib>

namespace {

CString LoadText(UINT nID) {
    CString str;
    str.LoadString(nID);
    return str;
}

} // namespace

BOOL InitRegistry() {
    const CString strKey = LoadText(IDS_REG_KEY);
    CRegistryStore registry;
    if (registry.KeyExists(strKey)) {
        return TRUE;
    }
    registry.CreateKey(strKey);
    registry.WriteString(LoadText(IDS_REG_VERSION), LoadText(IDS_VERSION));

    // Full access to the key and the marker read back, or the settings could
    // never be saved.
    if (!registry.ValueExists(LoadText(IDS_REG_VERSION))) {
        AfxMessageBox(LoadText(IDS_NO_REGISTRY_RIGHT), MB_OK, 0);
        return FALSE;
    }

    registry.WriteDword(LoadText(IDS_REG_CHKTIME),
                        static_cast<DWORD>(std::atoi(LoadText(IDS_DEFAULT_MINUTES))));
    registry.WriteString(LoadText(IDS_REG_CHKPATH), LoadText(IDS_DEFAULT_PATH));
    return TRUE;
}
