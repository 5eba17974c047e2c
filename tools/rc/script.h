// What a resource script holds once it has been read: the resources of one
// module, all under one language, ready for the emitter.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rc {

struct StringResource {
    std::uint32_t id = 0;
    std::string text;
};

inline constexpr std::uint32_t MF_GRAYED = 0x0001;
inline constexpr std::uint32_t MF_DISABLED = 0x0002;
inline constexpr std::uint32_t MF_CHECKED = 0x0008;
inline constexpr std::uint32_t MF_POPUP = 0x0010;
inline constexpr std::uint32_t MF_MENUBARBREAK = 0x0020;
inline constexpr std::uint32_t MF_MENUBREAK = 0x0040;
inline constexpr std::uint32_t MF_END = 0x0080;
inline constexpr std::uint32_t MF_SEPARATOR = 0x0800;
inline constexpr std::uint32_t MF_HELP = 0x4000;

struct MenuItem {
    std::uint32_t flags = 0; // the MF_ flags above
    std::uint32_t id = 0;
    std::string text;
};

// Entries in template order: a popup's entries follow it directly.
struct MenuResource {
    std::uint32_t id = 0;
    std::vector<MenuItem> items;
};

struct ControlResource {
    std::string className;
    std::string text;
    int textOrdinal = -1; // a resource number instead of a text
    int id = 0;
    std::uint32_t style = 0;
    std::uint32_t exStyle = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
};

struct DialogResource {
    std::uint32_t id = 0;
    std::string caption;
    std::uint32_t style = 0;
    std::uint32_t exStyle = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
    std::string fontName;
    std::uint16_t pointSize = 0;
    std::vector<ControlResource> controls;
};

struct BlobResource {
    std::uint32_t id = 0;
    std::string path;
    std::string bytes;
};

struct VersionResource {
    std::uint16_t fileVersion[4] = {};
    std::uint16_t productVersion[4] = {};
    std::uint32_t flagsMask = 0;
    std::uint32_t flags = 0;
    std::uint32_t os = 0;
    std::uint32_t fileType = 0;
    std::uint32_t fileSubtype = 0;
    std::uint16_t language = 0;
    std::uint16_t codePage = 0;
    std::vector<std::pair<std::string, std::string>> strings;
};

struct Script {
    std::uint16_t language = 0;
    std::vector<StringResource> strings;
    std::vector<MenuResource> menus;
    std::vector<DialogResource> dialogs;
    std::vector<BlobResource> bitmaps;
    std::vector<BlobResource> icons;
    bool hasVersion = false;
    VersionResource version;
};

} // namespace rc
