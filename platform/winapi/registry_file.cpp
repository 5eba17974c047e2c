// The settings store as a document: keys as sections, values and the lines
// kept as they were read, in their order; each line's text is the codec's
// (registry_text.cpp).
#include "platform/winapi/internal/registry_file.h"

#include "platform/winapi/ascii.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

using namespace kregistrytext;

namespace {

// Parse uses the folded form as its set and map key, while the lookups compare with SameName. Both
// must agree on which names are equal, or Parse would judge duplicates differently from FindLine.
std::string Folded(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        c = KAsciiLower(c);
    }
    return out;
}

// Each part ends with a backslash, so the paths {a, bc} and {ab, c} give different strings,
// "a\bc\" and "ab\c\". The empty path gives an empty string.
std::string FoldedPath(const KRegistryPath& path) {
    std::string out;
    for (const std::string& part : path) {
        out += Folded(part);
        out += '\\';
    }
    return out;
}

std::string SectionHeader(const KRegistryPath& path) {
    std::string out;
    AppendSectionHeader(out, path);
    return out;
}

// The views point into `bytes`, which must outlive them. A final newline adds no empty line: "a\n"
// gives one line, while "a\n\nb" gives three with an empty one in the middle. A carriage return
// before the newline stays part of its line.
std::vector<std::string_view> SplitLines(std::string_view bytes) {
    std::vector<std::string_view> lines;
    while (!bytes.empty()) {
        const std::size_t lf = bytes.find('\n');
        if (lf == std::string_view::npos) {
            lines.push_back(bytes);
            break;
        }
        lines.push_back(bytes.substr(0, lf));
        bytes.remove_prefix(lf + 1);
    }
    return lines;
}

} // namespace

bool KRegistryFile::SameName(std::string_view a, std::string_view b) {
    return KAsciiSameNoCase(a, b);
}

bool KRegistryFile::SamePath(const KRegistryPath& a, const KRegistryPath& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!SameName(a[i], b[i])) {
            return false;
        }
    }
    return true;
}

namespace {

// Whether a key counts as lying under itself.
enum class KUnder { kOrSelf, kStrictly };

// Whether `prefix` is the start of `path` (or all of it, with kOrSelf).
bool StartsPath(const KRegistryPath& path, const KRegistryPath& prefix, KUnder under) {
    // The length test comes first because the loop indexes `path` by the length of `prefix`. An
    // empty prefix matches every path with kOrSelf and every non-empty path with kStrictly.
    if (path.size() < prefix.size() ||
        (under == KUnder::kStrictly && path.size() == prefix.size())) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (!KRegistryFile::SameName(path[i], prefix[i])) {
            return false;
        }
    }
    return true;
}

} // namespace

KRegistryFile KRegistryFile::Parse(std::string_view bytes) {
    KRegistryFile file;
    const std::vector<std::string_view> lines = SplitLines(bytes);
    std::size_t first = 0;
    while (first < lines.size() && IsBlankLine(lines[first])) {
        ++first;
    }
    if (first == lines.size()) {
        return file;
    }
    // The header counts only on the very first line, so a blank line above it makes the file
    // foreign. An empty optional also differs from 1, so the test below covers both a missing
    // header and another version.
    const std::optional<long> version = first == 0 ? HeaderVersion(lines[0]) : std::nullopt;
    if (version != 1) {
        // None of the text is kept for a foreign file, so a caller that wants to preserve it must
        // hold on to the bytes.
        file.m_form = Form::Foreign;
        return file;
    }
    file.m_form = Form::Store;
    file.m_header = std::string(lines[0]);

    // Folded key path -> folded names of its values met so far.
    std::map<std::string, std::set<std::string>> seen;
    // Growing m_sections can move its elements, so `target` is set again after each new section.
    // `names` points into a std::map, whose entries stay put as it grows.
    std::vector<Line>* target = &file.m_preamble;
    std::set<std::string>* names = nullptr;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string_view text = lines[i];
        if (IsSectionHeader(text)) {
            Section& s = file.m_sections.emplace_back();
            s.header = std::string(text);
            s.key = ParseSectionPath(text);
            target = &s.lines;
            // Sections that repeat a key share one set of names, so a duplicate is caught across
            // them. Under a header whose path cannot be parsed, lines are kept as text alone.
            names = s.key ? &seen[FoldedPath(*s.key)] : nullptr;
            continue;
        }
        Line& line = target->emplace_back();
        line.text = std::string(text);
        if (!names) {
            continue;
        }
        std::optional<KRegistryValue> v = ParseValueLine(text);
        // The first line of a name wins. With "Foo" followed by "FOO", the second gets no value
        // and is invisible to lookups, yet Serialize still writes its text.
        if (v && names->insert(Folded(v->name)).second) {
            line.value = std::move(v);
        }
    }
    return file;
}

// Counts what Serialize writes, one extra byte per line for the newline. The sum only sizes
// buffers, so a mismatch would cost a reallocation or spare room, not wrong output.
std::size_t KRegistryFile::TextBytes() const {
    std::size_t n = (m_header.empty() ? kFreshHeader.size() : m_header.size()) + 1;
    auto count = [&n](const std::vector<Line>& lines) {
        for (const Line& line : lines) {
            n += line.text.size() + 1;
        }
    };
    count(m_preamble);
    for (const Section& s : m_sections) {
        n += s.header.size() + 1;
        count(s.lines);
    }
    return n;
}

// Lines are written from their stored text, not rebuilt from values, so untouched lines come back
// as they were read. Every line ends in a newline, so a file that lacked a final one gains it.
std::string KRegistryFile::Serialize() const {
    std::string out;
    out.reserve(TextBytes());
    out += m_header.empty() ? kFreshHeader : std::string_view(m_header);
    out += '\n';
    auto write = [&out](const std::vector<Line>& lines) {
        for (const Line& line : lines) {
            out += line.text;
            out += '\n';
        }
    };
    write(m_preamble);
    for (const Section& s : m_sections) {
        out += s.header;
        out += '\n';
        write(s.lines);
    }
    return out;
}

// A key needs no section of its own: with only A\B stored, A exists too. The empty path exists
// even in a file without sections.
bool KRegistryFile::KeyExists(const KRegistryPath& key) const {
    if (key.empty()) {
        return true;
    }
    for (const Section& s : m_sections) {
        if (s.key && StartsPath(*s.key, key, KUnder::kOrSelf)) {
            return true;
        }
    }
    return false;
}

bool KRegistryFile::HasSubKeys(const KRegistryPath& key) const {
    for (const Section& s : m_sections) {
        if (s.key && StartsPath(*s.key, key, KUnder::kStrictly)) {
            return true;
        }
    }
    return false;
}

// Takes the spelling of each part from the first section that shares the path up to there. With
// Soft\App stored, soft\APP\New becomes Soft\App\New; parts that match nothing keep the caller's
// case.
KRegistryPath KRegistryFile::SpelledAsStored(const KRegistryPath& key) const {
    KRegistryPath out = key;
    for (std::size_t n = 1; n <= key.size(); ++n) {
        const KRegistryPath prefix(key.begin(), key.begin() + static_cast<std::ptrdiff_t>(n));
        for (const Section& s : m_sections) {
            if (s.key && StartsPath(*s.key, prefix, KUnder::kOrSelf)) {
                out[n - 1] = (*s.key)[n - 1];
                break;
            }
        }
    }
    return out;
}

// Does not look for an existing section of the key, so callers check with FindSection first. The
// returned reference holds only until sections are next added or removed.
KRegistryFile::Section& KRegistryFile::AppendSection(const KRegistryPath& key) {
    if (m_form != Form::Store) {
        *this = KRegistryFile();
        m_form = Form::Store;
    }
    // A blank line before each new section keeps the file easy to read.
    std::vector<Line>& last = m_sections.empty() ? m_preamble : m_sections.back().lines;
    if (last.empty() || !IsBlankLine(last.back().text)) {
        last.push_back(Line{});
    }
    // This can move the sections and leave `last` dangling, so the blank line has to be added
    // before it.
    Section& s = m_sections.emplace_back();
    s.key = SpelledAsStored(key);
    s.header = SectionHeader(*s.key);
    return s;
}

KRegistryFile::Section* KRegistryFile::FindSection(const KRegistryPath& key) {
    for (Section& s : m_sections) {
        if (s.key && SamePath(*s.key, key)) {
            return &s;
        }
    }
    return nullptr;
}

// Success means a new section, not a new key: a key that existed only through its subkeys gets its
// own section here and also returns true.
bool KRegistryFile::CreateKey(const KRegistryPath& key) {
    if (FindSection(key)) {
        return false;
    }
    AppendSection(key);
    return true;
}

// Removes every section with exactly this path and leaves those of its subkeys, so a key that has
// subkeys still exists afterwards.
bool KRegistryFile::DeleteKey(const KRegistryPath& key) {
    auto matches = [&](const Section& s) { return s.key && SamePath(*s.key, key); };
    const auto first = std::find_if(m_sections.begin(), m_sections.end(), matches);
    if (first == m_sections.end()) {
        return false;
    }
    // Kept as an index because erasing invalidates iterators. It stays correct since nothing
    // before the first match is removed.
    const auto at = first - m_sections.begin();
    const KRegistryPath parent = key.empty() ? key : KRegistryPath(key.begin(), key.end() - 1);
    // Read before the erase, since the section being deleted may be the only one that records the
    // parent's spelling. Deleting a\b when only A\B is stored must leave A, not a.
    const KRegistryPath parentSpelled = SpelledAsStored(parent);
    std::erase_if(m_sections, matches);
    // A key that existed only through this subkey stays, as an empty section
    // where the subkey's stood.
    if (!parent.empty() && !KeyExists(parent)) {
        Section s;
        s.key = parentSpelled;
        s.header = SectionHeader(parentSpelled);
        m_sections.insert(m_sections.begin() + at, std::move(s));
    }
    return true;
}

// Searches all sections of the key, not just the first, and skips lines without a value. A
// returned line therefore has a value, which FindValue relies on when it dereferences it.
KRegistryFile::Line* KRegistryFile::FindLine(const KRegistryPath& key, std::string_view name) {
    for (Section& s : m_sections) {
        if (!s.key || !SamePath(*s.key, key)) {
            continue;
        }
        for (Line& line : s.lines) {
            if (line.value && SameName(line.value->name, name)) {
                return &line;
            }
        }
    }
    return nullptr;
}

const KRegistryValue* KRegistryFile::FindValue(const KRegistryPath& key,
                                               std::string_view name) const {
    Line* line = const_cast<KRegistryFile*>(this)->FindLine(key, name);
    return line ? &*line->value : nullptr;
}

// Text and value are set together because Serialize writes the one and lookups read the other;
// changing only one would make the file and memory disagree.
KRegistryFile::Line KRegistryFile::MakeValueLine(const KRegistryValue& value) {
    Line line;
    AppendValueLine(line.text, value);
    line.value = value;
    return line;
}

void KRegistryFile::SetValue(const KRegistryPath& key, const KRegistryValue& value) {
    if (Line* line = FindLine(key, value.name)) {
        // The name keeps the case it was first written with, as key names do.
        KRegistryValue v = value;
        v.name = line->value->name;
        *line = MakeValueLine(v);
        return;
    }
    Section* section = FindSection(key);
    if (!section) {
        section = &AppendSection(key);
    }
    // After the section's last value, so that comments and blank lines that
    // lead into the next section stay where they are.
    auto at = section->lines.begin();
    for (auto it = section->lines.begin(); it != section->lines.end(); ++it) {
        if (it->value) {
            at = it + 1;
        }
    }
    section->lines.insert(at, MakeValueLine(value));
}

bool KRegistryFile::DeleteValue(const KRegistryPath& key, std::string_view name) {
    if (!FindLine(key, name)) {
        return false;
    }
    // Later lines of the same name were kept unread while this one stood;
    // they go with it, or the next reading would bring the value back.
    for (Section& s : m_sections) {
        // The section stays even when its last value goes, so deleting values never deletes the
        // key.
        if (s.key && SamePath(*s.key, key)) {
            std::erase_if(s.lines, [&](const Line& line) {
                const std::optional<KRegistryValue> v =
                    line.value ? line.value : ParseValueLine(line.text);
                return v && SameName(v->name, name);
            });
        }
    }
    return true;
}

std::string KRegistryFile::Dump() const {
    std::string out;
    // Room for the text and the marks around its lines; only escapes grow it.
    out.reserve(TextBytes() + TextBytes() / 4 + 64);
    auto dumpLines = [&out](const std::vector<Line>& lines) {
        for (const Line& line : lines) {
            // A repeated value line shows as "kept", not "value", so the dump tells which line is
            // in force.
            if (line.value) {
                out += "  value ";
                AppendQuoted(out, line.value->name);
                out += ' ';
                AppendDataText(out, *line.value);
            } else {
                out += "  kept ";
                AppendQuoted(out, line.text);
            }
            out += '\n';
        }
    };
    out += m_form == Form::Empty ? "empty\n" : m_form == Form::Store ? "store\n" : "foreign\n";
    dumpLines(m_preamble);
    for (const Section& s : m_sections) {
        if (s.key) {
            out += "key ";
            AppendSectionHeader(out, *s.key);
        } else {
            out += "unread ";
            AppendQuoted(out, s.header);
        }
        out += '\n';
        dumpLines(s.lines);
    }
    return out;
}
