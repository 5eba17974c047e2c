// The text form of the settings store, parsed into keys and values and written
// back without losing anything the reader did not understand. What a line
// holds, and how its names and texts are quoted, is the codec's
// (registry_text.h); this is the document they make.
//
//   store   := header line*
//   line    := section | value | any other line
//
// Lines end in LF; a CR before it, and spaces or tabs around a line, are
// ignored when the line is read but kept when it is written back.
//
// Recovery: any other line (comments, blank lines, lines in a form this
// version does not know) is kept as it is, in its place. A value line whose
// name repeats an earlier one of the same key is kept as such a line. A line
// that opens with "[" but does not parse as a section header starts a section
// whose lines are all kept untouched and understood as nothing. A file without the header, or with
// a version other than 1, is foreign: it holds no keys and is never written back (the store sets it
// aside). A file of only blank lines is empty.
#pragma once

#include "platform/winapi/internal/registry_text.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class KRegistryFile {
public:
    enum class Form { Empty, Store, Foreign };

    // The longest part of a key's name, in bytes. The registry calls refuse a
    // longer one and the reader takes no section holding one for a key, so
    // whatever the calls write reads back.
    static constexpr std::size_t kMaxKeyPart = kregistrytext::kMaxKeyPart;

    static KRegistryFile Parse(std::string_view bytes);
    std::string Serialize() const;
    Form GetForm() const { return m_form; }

    // A key exists when it has a section or a key below it has one; the root
    // always exists.
    bool KeyExists(const KRegistryPath& key) const;
    bool HasSubKeys(const KRegistryPath& key) const;
    // Gives the key a section of its own unless it has one; true when added.
    bool CreateKey(const KRegistryPath& key);
    // Removes the key's sections with all their lines; true when there were any.
    // The key above it keeps existing (as an empty section if need be).
    bool DeleteKey(const KRegistryPath& key);

    const KRegistryValue* FindValue(const KRegistryPath& key, std::string_view name) const;
    void SetValue(const KRegistryPath& key, const KRegistryValue& value);
    bool DeleteValue(const KRegistryPath& key, std::string_view name);

    // Every section and line as one line of text each, for comparing two
    // readings of a store.
    std::string Dump() const;

    static bool SameName(std::string_view a, std::string_view b);
    static bool SamePath(const KRegistryPath& a, const KRegistryPath& b);

private:
    struct Line {
        std::string text;
        std::optional<KRegistryValue> value;
    };
    struct Section {
        std::optional<KRegistryPath> key; // nullopt: a header this version cannot read
        std::string header;
        std::vector<Line> lines;
    };

    static Line MakeValueLine(const KRegistryValue& value);
    // The length of Serialize()'s text: a store, or a dump of it, is written
    // into a text of about that size at once rather than one that keeps
    // growing (a copy each time, and a fresh mapping for a long one).
    std::size_t TextBytes() const;
    // The key's first section, or nullptr when it has none of its own.
    Section* FindSection(const KRegistryPath& key);
    Line* FindLine(const KRegistryPath& key, std::string_view name);
    Section& AppendSection(const KRegistryPath& key);
    KRegistryPath SpelledAsStored(const KRegistryPath& key) const;

    Form m_form = Form::Empty;
    std::string m_header;
    std::vector<Line> m_preamble;
    std::vector<Section> m_sections;
};
