/*
 * Takes each value's name from the string table and has a CRegistryStore read it straight into the
 * caller's variable.
 */
#include "settings/load_settings.h"

#include "resource.h"
#include "settings/registry_store.h"

void LoadSettings(int& nCheckMinutes, CString& strCheckPath) {
    CRegistryStore registry;
    CString strName;
    strName.LoadString(IDS_REG_CHKTIME);
    registry.ReadDword(strName, nCheckMinutes);
    CString strPathName;
    strPathName.LoadString(IDS_REG_CHKPATH);
    registry.ReadString(strPathName, strCheckPath);
}
