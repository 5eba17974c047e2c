/*
 * Creates icons on first request and hands back the same handle for later ones. Both ways in, by
 * system id and by module resource, look in their own map first, then add a KIconInfo to the
 * shared handle table and record its handle. Entries are never removed, so a recorded handle stays
 * valid.
 */
#include "platform/winapi/internal/icon_table.h"

#include "platform/no_destructor.h"
#include "platform/winapi/error.h"
#include "platform/winapi/internal/handle_table.h"
#include "platform/winapi/internal/ico_decoder.h"

#include <map>
#include <memory>
#include <utility>

struct KIconTable::Impl {
    KHandleTable<HICON, KIconInfo> icons{0x4};
    std::map<WORD, HICON> system;
    std::map<std::pair<std::uint32_t, UINT>, HICON> loaded;
};

KIconTable& KIconTable::Instance() {
    static KNoDestructor<KIconTable> table;
    return *table;
}

KIconTable::KIconTable() : m_impl(std::make_unique<Impl>()) {}

KIconTable::~KIconTable() = default;

HICON KIconTable::System(WORD id) {
    if (id < 32512 || id > 32517) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    auto it = m_impl->system.find(id);
    if (it != m_impl->system.end()) {
        return it->second;
    }
    auto info = std::make_unique<KIconInfo>();
    info->systemIcon = id;
    HICON icon = m_impl->icons.Add(std::move(info));
    if (!icon) {
        SetLastError(ERROR_NO_SYSTEM_RESOURCES);
        return nullptr;
    }
    // Recorded only once Add has succeeded, so a failed request is tried afresh next time.
    m_impl->system.emplace(id, icon);
    return icon;
}

HICON KIconTable::FromModule(HINSTANCE module, const kres::Blob& blob) {
    // On a hit the blob's bytes are not read, so an id must keep standing for the same icon within
    // its module.
    const auto key = std::make_pair(module.Value(), blob.id);
    auto it = m_impl->loaded.find(key);
    if (it != m_impl->loaded.end()) {
        return it->second;
    }
    auto info = std::make_unique<KIconInfo>();
    // A PNG image passes with info->image left empty, so the icon still gets a handle.
    if (!KIcoDecoder::Decode(blob.bytes, blob.size, info->image)) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    info->module = module;
    info->resourceId = blob.id;
    info->fileBytes = blob.bytes;
    info->fileSize = blob.size;
    HICON icon = m_impl->icons.Add(std::move(info));
    if (!icon) {
        SetLastError(ERROR_NO_SYSTEM_RESOURCES);
        return nullptr;
    }
    m_impl->loaded.emplace(key, icon);
    return icon;
}

const KIconInfo* KIconTable::Info(HICON icon) const {
    return m_impl->icons.Get(icon);
}

namespace kgdi {

const KIconInfo* IconInfo(HICON icon) {
    return KIconTable::Instance().Info(icon);
}

} // namespace kgdi
