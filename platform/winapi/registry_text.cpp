// The settings store's text codec: quoted texts and their escapes, hex bytes
// and numbers, and the lines made of them (registry_text.h gives the forms).
#include "platform/winapi/internal/registry_text.h"

#include "platform/winapi/ascii.h"
#include "platform/winapi/registry.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

namespace {

constexpr std::string_view kMagic = "; kestro-registry ";
constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr char kHex[] = "0123456789ABCDEF";

// Both cases are read, as the writers below use both; anything else gives -1, which must be tested
// before the digit is shifted.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Two hex digits at s[i], as a byte.
std::optional<char> HexByte(std::string_view s, std::size_t i) {
    if (i + 2 > s.size()) {
        return std::nullopt;
    }
    const int hi = HexDigit(s[i]);
    const int lo = HexDigit(s[i + 1]);
    if (hi < 0 || lo < 0) {
        return std::nullopt;
    }
    return static_cast<char>((hi << 4) | lo);
}

// The byte has to come in unsigned: a negative char would shift to a negative index into kHex.
void AppendHexByte(std::string& out, unsigned char b) {
    out += kHex[b >> 4];
    out += kHex[b & 0xF];
}

// '\r' counts as blank, so a line cut at '\n' from a CR LF text parses like any other.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && IsBlank(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

bool IsPrintable(unsigned char c) {
    return c >= 0x20 && c <= 0x7E;
}

// Bytes a quoted text holds as they are; every other byte is escaped.
constexpr auto kPlainInQuotes = [] {
    std::array<bool, 256> plain{};
    for (int c = 0x20; c <= 0x7E; ++c) {
        plain[static_cast<std::size_t>(c)] = c != '"' && c != '\\';
    }
    return plain;
}();

// The end of the run of plain bytes that starts at `at`. It is looked at
// eight bytes at a time: a byte at a time is what makes a long line slow in
// a build that counts every comparison, as the fuzzing build does. Each test
// below marks the top bit of every byte it finds; a borrow or a carry can
// only mark a byte after one it rightly marked, so the first mark is exact.
std::size_t PlainRunEnd(std::string_view text, std::size_t at) {
    constexpr std::uint64_t kEach = 0x0101010101010101u; // a one in every byte
    constexpr std::uint64_t kTops = kEach * 0x80;
    // Bytes below n (n at most 0x80), bytes above 0x7E, and zero bytes.
    const auto below = [](std::uint64_t w, std::uint64_t n) {
        // Taking n from a smaller byte borrows and sets its top bit: 0x1F - 0x20 gives 0xFF,
        // marked, while 0x41 - 0x20 gives 0x21, unmarked. The ~w drops bytes from 0x80 up, which
        // are above7E's to find.
        return (w - kEach * n) & ~w & kTops;
    };
    // Adding one lifts 0x7F to 0x80; a byte with its top bit already set is caught by the | w,
    // even 0xFF, which wraps to 0.
    const auto above7E = [](std::uint64_t w) { return ((w + kEach) | w) & kTops; };
    const auto zero = [&](std::uint64_t w) { return below(w, 1); };
    // `at` must not lie past the end, or the unsigned difference wraps; AppendQuoted passes
    // text.size() at most.
    for (; text.size() - at >= 8; at += 8) {
        std::uint64_t w;
        std::memcpy(&w, text.data() + at, sizeof w);
        // XOR turns the byte looked for into zero and no other, so one zero test serves for both
        // the quote and the backslash.
        const std::uint64_t marks =
            below(w, 0x20) | above7E(w) | zero(w ^ (kEach * '"')) | zero(w ^ (kEach * '\\'));
        if (marks) {
            if constexpr (std::endian::native == std::endian::little) {
                // The first text byte is the lowest one here, so the lowest mark is the first hit:
                // a quote at offset 2 sets bit 23, and 23 / 8 gives 2.
                return at + static_cast<std::size_t>(std::countr_zero(marks)) / 8;
            }
            // With another byte order the lowest mark need not be the first byte; the loop below
            // finds it within these eight.
            break;
        }
    }
    while (at < text.size() && kPlainInQuotes[static_cast<unsigned char>(text[at])]) {
        ++at;
    }
    return at;
}

// Reads a quoted text at the front of s and removes it from s.
std::optional<std::string> TakeQuoted(std::string_view& s) {
    if (s.empty() || s.front() != '"') {
        return std::nullopt;
    }
    std::string out;
    std::size_t i = 1;
    while (i < s.size()) {
        // Bytes that stand for themselves go in as one run.
        std::size_t end = i;
        // Looser than the writer: raw control and high bytes are taken as they are, though
        // AppendQuoted would escape them.
        while (end < s.size() && s[end] != '"' && s[end] != '\\') {
            ++end;
        }
        out.append(s, i, end - i);
        i = end;
        if (i == s.size()) {
            break;
        }
        if (s[i] == '"') {
            // The one place where s changes, so a failed read leaves it whole. What follows the
            // closing quote stays in s for the caller to judge.
            s.remove_prefix(i + 1);
            return out;
        }
        if (i + 1 >= s.size()) {
            return std::nullopt;
        }
        const char e = s[i + 1];
        if (e == '\\' || e == '"') {
            out += e;
            i += 2;
        } else if (e == 'x') {
            // Exactly two digits belong to the escape, so \x41B reads as the two characters AB.
            const std::optional<char> b = HexByte(s, i + 2);
            if (!b) {
                return std::nullopt;
            }
            out += *b;
            i += 4;
        } else {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// Eight digits fill the 32 bits of a DWORD, so the limit keeps the shift from losing any. No sign,
// blank or 0x is taken: "1f" gives 1 * 16 + 15 = 31.
std::optional<DWORD> ParseHexNumber(std::string_view s) {
    if (s.empty() || s.size() > 8) {
        return std::nullopt;
    }
    DWORD n = 0;
    for (char c : s) {
        const int d = HexDigit(c);
        if (d < 0) {
            return std::nullopt;
        }
        n = (n << 4) | static_cast<DWORD>(d);
    }
    return n;
}

std::optional<std::string> ParseBytes(std::string_view s) {
    std::string out;
    s = Trimmed(s);
    // No bytes at all is a valid value: AppendHexBytes writes nothing for empty data, and this
    // reads it back.
    if (s.empty()) {
        return out;
    }
    for (;;) {
        s = Trimmed(s);
        // A byte is due at the start and after each comma, so "01," fails, and so does the lone
        // digit in "1,2".
        const std::optional<char> b = HexByte(s, 0);
        if (!b) {
            return std::nullopt;
        }
        out += *b;
        s = Trimmed(s.substr(2));
        if (s.empty()) {
            return out;
        }
        if (s.front() != ',') {
            return std::nullopt;
        }
        s.remove_prefix(1);
    }
}

void AppendHexBytes(std::string& out, std::string_view data) {
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (i) {
            out += ',';
        }
        AppendHexByte(out, static_cast<unsigned char>(data[i]));
    }
}

std::optional<KRegistryValue> ParseData(std::string_view s) {
    KRegistryValue v;
    auto text = [&](DWORD type, std::size_t prefix) -> std::optional<KRegistryValue> {
        std::string_view rest = s.substr(prefix);
        std::optional<std::string> t = TakeQuoted(rest);
        if (!t || !Trimmed(rest).empty()) {
            return std::nullopt;
        }
        v.type = type;
        v.data = std::move(*t);
        return v;
    };
    if (s.starts_with("sz:")) {
        return text(REG_SZ, 3);
    }
    if (s.starts_with("expand_sz:")) {
        return text(REG_EXPAND_SZ, 10);
    }
    if (s.starts_with("dword:")) {
        const std::optional<DWORD> n = ParseHexNumber(s.substr(6));
        if (!n) {
            return std::nullopt;
        }
        v.type = REG_DWORD;
        // Stored lowest byte first: dword:0000012c becomes 2C 01 00 00. AppendDataText turns the
        // order back.
        for (int i = 0; i < 4; ++i) {
            v.data += static_cast<char>((*n >> (8 * i)) & 0xFF);
        }
        return v;
    }
    std::string_view bytes;
    if (s.starts_with("hex:")) {
        v.type = REG_BINARY;
        bytes = s.substr(4);
    } else if (s.starts_with("hex(")) {
        // As s opens with "hex(", a match cannot lie before index 4, so close - 4 does not wrap.
        // An empty type, "hex():", fails in ParseHexNumber.
        const std::size_t close = s.find("):");
        if (close == std::string_view::npos) {
            return std::nullopt;
        }
        const std::optional<DWORD> type = ParseHexNumber(s.substr(4, close - 4));
        if (!type) {
            return std::nullopt;
        }
        v.type = *type;
        bytes = s.substr(close + 2);
    } else {
        return std::nullopt;
    }
    std::optional<std::string> data = ParseBytes(bytes);
    if (!data) {
        return std::nullopt;
    }
    v.data = std::move(*data);
    return v;
}

} // namespace

namespace kregistrytext {

bool IsBlankLine(std::string_view line) {
    return Trimmed(line).empty();
}

std::optional<long> HeaderVersion(std::string_view line) {
    if (line.starts_with(kBom)) {
        line.remove_prefix(kBom.size());
    }
    line = Trimmed(line);
    if (!line.starts_with(kMagic)) {
        return std::nullopt;
    }
    line.remove_prefix(kMagic.size());
    long version = 0;
    std::size_t i = 0;
    // The bound stops reading once seven significant digits are in, so the result stays below
    // 10000000 and cannot overflow a 32-bit long. A longer number leaves a digit at line[i], which
    // the test below refuses.
    for (; i < line.size() && line[i] >= '0' && line[i] <= '9' && version < 1000000; ++i) {
        version = version * 10 + (line[i] - '0');
    }
    // "3" and "3 more words" both give 3; "3x" and a missing number fail.
    if (i == 0 || (i < line.size() && line[i] != ' ')) {
        return std::nullopt;
    }
    return version;
}

// Any line that opens with "[" ends the section above it, so that the values
// after a header this version cannot read are never taken for the previous
// key's.
bool IsSectionHeader(std::string_view line) {
    const std::string_view s = Trimmed(line);
    return !s.empty() && s.front() == '[';
}

// The first character is dropped unlooked at, so the line should have passed IsSectionHeader. "[]"
// gives the empty path, which AppendSectionHeader writes the same way.
std::optional<KRegistryPath> ParseSectionPath(std::string_view line) {
    std::string_view s = Trimmed(line);
    if (s.size() < 2 || s.back() != ']') {
        return std::nullopt;
    }
    s = s.substr(1, s.size() - 2);
    KRegistryPath path;
    if (s.empty()) {
        return path;
    }
    std::string part;
    // Runs one step past the last character, so that the end closes the last part just as a
    // backslash does.
    for (std::size_t i = 0; i <= s.size(); ++i) {
        if (i == s.size() || s[i] == '\\') {
            if (part.empty() || part.size() > kMaxKeyPart) {
                return std::nullopt;
            }
            path.push_back(std::move(part));
            // A moved-from string may hold anything; clearing it makes the next part start empty.
            part.clear();
            continue;
        }
        char c = s[i];
        if (c == '%') {
            const std::optional<char> b = HexByte(s, i + 1);
            // An escape may not bring in a NUL or the separator itself, so %00 and %5C are
            // refused.
            if (!b || *b == '\0' || *b == '\\') {
                return std::nullopt;
            }
            c = *b;
            i += 2;
        }
        part += c;
    }
    return path;
}

void AppendSectionHeader(std::string& out, const KRegistryPath& path) {
    out += '[';
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (i) {
            out += '\\';
        }
        for (char ch : path[i]) {
            const auto c = static_cast<unsigned char>(ch);
            // '%' is escaped because it opens an escape: "50%" goes out as "50%25". A part must
            // hold no backslash, since that is written as it is and would read back as a
            // separator.
            if (!IsPrintable(c) || c == '%' || c == '[' || c == ']') {
                out += '%';
                AppendHexByte(out, c);
            } else {
                out += ch;
            }
        }
    }
    out += ']';
}

std::optional<KRegistryValue> ParseValueLine(std::string_view line) {
    std::string_view s = Trimmed(line);
    std::optional<std::string> name = TakeQuoted(s);
    if (!name) {
        return std::nullopt;
    }
    s = Trimmed(s);
    if (s.empty() || s.front() != '=') {
        return std::nullopt;
    }
    std::optional<KRegistryValue> v = ParseData(Trimmed(s.substr(1)));
    if (v) {
        v->name = std::move(*name);
    }
    return v;
}

void AppendValueLine(std::string& out, const KRegistryValue& value) {
    AppendQuoted(out, value.name);
    out += '=';
    AppendDataText(out, value);
}

// A quoted text is measured first and then written in place, so that a text
// of escapes costs no append per byte.
void AppendQuoted(std::string& out, std::string_view text) {
    std::size_t width = text.size() + 2;
    for (std::size_t i = PlainRunEnd(text, 0); i < text.size(); i = PlainRunEnd(text, i + 1)) {
        const auto c = static_cast<unsigned char>(text[i]);
        width += (c == '"' || c == '\\') ? 1 : 3;
    }
    // The resize may move out's bytes, so text must not be a view into out.
    const std::size_t at = out.size();
    out.resize(at + width);
    char* p = out.data() + at;
    *p++ = '"';
    // Has to take the same turns as the measuring pass: p is not checked against the end, so a
    // change to an escape's width belongs in both.
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t end = PlainRunEnd(text, i);
        std::memcpy(p, text.data() + i, end - i);
        p += end - i;
        if (end == text.size()) {
            break;
        }
        const auto c = static_cast<unsigned char>(text[end]);
        *p++ = '\\';
        if (c == '"' || c == '\\') {
            *p++ = static_cast<char>(c);
        } else {
            *p++ = 'x';
            *p++ = kHex[c >> 4];
            *p++ = kHex[c & 0xF];
        }
        i = end + 1;
    }
    *p = '"';
}

void AppendDataText(std::string& out, const KRegistryValue& v) {
    switch (v.type) {
    case REG_SZ:
        out += "sz:";
        AppendQuoted(out, v.data);
        return;
    case REG_EXPAND_SZ:
        out += "expand_sz:";
        AppendQuoted(out, v.data);
        return;
    case REG_BINARY:
        out += "hex:";
        AppendHexBytes(out, v.data);
        return;
    case REG_DWORD:
        // Data of any other length does not fit the eight digits and is written in the hex(4) form
        // instead.
        if (v.data.size() == 4) {
            out += "dword:";
            for (int i = 3; i >= 0; --i) {
                AppendHexByte(out, static_cast<unsigned char>(v.data[i]));
            }
            return;
        }
        break;
    default:
        break;
    }
    std::string type;
    // Digits come lowest first and are put in front, so 0x1F gives "1f"; the test for an empty
    // string makes type 0 come out as "0".
    for (DWORD t = v.type; t || type.empty(); t >>= 4) {
        type.insert(type.begin(), static_cast<char>(KAsciiLower(kHex[t & 0xF])));
    }
    out += "hex(";
    out += type;
    out += "):";
    AppendHexBytes(out, v.data);
}

} // namespace kregistrytext
