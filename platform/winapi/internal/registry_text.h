// The settings store's text, a line at a time: the forms of its lines, and
// how names, texts and bytes are written in them. The document made of these
// lines, and what happens to a line in no form of these, is the store's file
// (registry_file.h).
//
//   header  := [UTF-8 BOM] "; kestro-registry " version [" " anything]
//   section := "[" [part ("\" part)*] "]"          a key below HKEY_CURRENT_USER
//   value   := quoted "=" data                      a value of the section above
//   data    := "sz:" quoted | "expand_sz:" quoted | "dword:" 1-8 hex digits
//            | "hex:" bytes | "hex(" type in hex "):" bytes
//   bytes   := [HH ("," HH)*]
//   quoted  := '"' { byte | "\\" | "\"" | "\x" HH } '"'
//
// Spaces and tabs around a line, and a CR at its end, are passed over when it
// is read. In a part, %HH stands for any byte; the writer uses it for bytes
// outside printable ASCII and for % [ ]. In a quoted text the writer escapes
// every byte outside printable ASCII and the quote and backslash.
#pragma once

#include "platform/winapi/types.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A key's path below HKEY_CURRENT_USER, one string per part; empty for the root.
using KRegistryPath = std::vector<std::string>;

struct KRegistryValue {
    std::string name;
    DWORD type = 0;
    std::string data;
};

namespace kregistrytext {

// The longest part of a key's name, in bytes: a section whose header holds a
// longer one is no key's.
constexpr std::size_t kMaxKeyPart = 255;

// The first line of a store written from nothing.
constexpr std::string_view kFreshHeader =
    "; kestro-registry 1 - Kestro settings: [key] lines, then \"name\"=type:value lines";

bool IsBlankLine(std::string_view line);

// The header's version, or nullopt when the line is no header of ours.
std::optional<long> HeaderVersion(std::string_view line);

// Any line that opens with "[", whether or not it reads as a key's.
bool IsSectionHeader(std::string_view line);
// The key of a section header; nullopt when it reads as none.
std::optional<KRegistryPath> ParseSectionPath(std::string_view line);
void AppendSectionHeader(std::string& out, const KRegistryPath& path);

// A value line's name, type and data; nullopt when it is in no value's form.
std::optional<KRegistryValue> ParseValueLine(std::string_view line);
void AppendValueLine(std::string& out, const KRegistryValue& value);

// The writers append to one text rather than return their own: a dump or a
// store is written a line at a time, and a text per piece of a line would
// cost an allocation each.
void AppendQuoted(std::string& out, std::string_view text);
// A value's data as it follows the "=" of its line.
void AppendDataText(std::string& out, const KRegistryValue& value);

} // namespace kregistrytext
