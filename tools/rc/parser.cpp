// The script language, as far as Kestro's resources need it. Keywords are
// matched without regard to case; BEGIN/END may be written { and }.
//
//   script      := { statement }
//   statement   := LANGUAGE expr , expr
//                | STRINGTABLE {memopt} BEGIN { expr [,] string } END
//                | id MENU {memopt} menublock
//                | id (DIALOG | DIALOGEX) {memopt} expr , expr , expr , expr [, expr]
//                      { STYLE style | EXSTYLE style | CAPTION string
//                      | FONT expr , string {, expr} }
//                      BEGIN { control } END
//                | id (BITMAP | ICON) {memopt} string
//                | id VERSIONINFO { fixedinfo } BEGIN { block } END
//   menublock   := BEGIN menuentry { menuentry } END
//   menuentry   := MENUITEM SEPARATOR
//                | MENUITEM string , expr { [,] menuopt }
//                | POPUP string { [,] menuopt } menublock
//   control     := (LTEXT | RTEXT | CTEXT | PUSHBUTTON | DEFPUSHBUTTON | GROUPBOX
//                  | CHECKBOX | AUTOCHECKBOX | RADIOBUTTON | AUTORADIOBUTTON)
//                      text , expr , rect [, style [, expr [, expr]]]
//                | EDITTEXT expr , rect [, style [, expr [, expr]]]
//                | ICON text , expr , expr , expr [, expr , expr [, style [, expr]]]
//                | CONTROL text , expr , class , style , rect [, expr [, expr]]
//   rect        := expr , expr , expr , expr
//   text        := string | expr                      (a number names a resource)
//   style       := [NOT] addexpr { | [NOT] addexpr }  (applied to the statement's defaults)
//   fixedinfo   := (FILEVERSION | PRODUCTVERSION) expr {, expr}
//                | (FILEFLAGSMASK | FILEFLAGS | FILEOS | FILETYPE | FILESUBTYPE) expr
//   block       := BLOCK "StringFileInfo" BEGIN BLOCK string BEGIN { VALUE string , string } END
//   END
//                | BLOCK "VarFileInfo" BEGIN VALUE "Translation" , expr , expr END
//   expr        := addexpr { | addexpr }
//   addexpr     := unary { (+ | -) unary }
//   unary       := - unary | ~ unary | ( expr ) | number | name
//
// Directives: #include "file" or <file> (found beside the including file),
// #define NAME tokens, #undef, #ifdef, #ifndef, #else, #endif, #pragma
// (passed over); #if and #elif only inside a region already skipped, since
// their conditions are not read. A defined name is replaced by its tokens
// wherever it stands.
//
// Recovery: none. The first mistake stops the parse and is reported with
// its file and line; the build has nothing to gain from a second guess.
#include "tools/rc/parser.h"

#include "tools/rc/constants.h"
#include "tools/rc/rc_error.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

namespace rc {

namespace {

// Win32 window style bits that this parser adds by itself as defaults. Style names written in a
// script don't come from here; Unary finds those through LookupConstant.
constexpr std::uint32_t WS_POPUP = 0x80000000;
constexpr std::uint32_t WS_CHILD = 0x40000000;
constexpr std::uint32_t WS_VISIBLE = 0x10000000;
constexpr std::uint32_t WS_CAPTION = 0x00C00000;
constexpr std::uint32_t WS_BORDER = 0x00800000;
constexpr std::uint32_t WS_SYSMENU = 0x00080000;
constexpr std::uint32_t WS_GROUP = 0x00020000;
constexpr std::uint32_t WS_TABSTOP = 0x00010000;
constexpr std::uint32_t DS_SETFONT = 0x40;

// Limits that keep a hostile script from exhausting the stack or looping.
constexpr std::size_t kMaxIncludeDepth = 16;
// Bounds two separate recursions: brackets and signs in an expression, counted in m_depth, and
// popups within popups, counted by the depth argument of MenuBlock.
constexpr int kMaxNesting = 64;
// Replacements allowed within one call of Next. "#define A A" would otherwise put A back in front
// of itself forever; its 65th replacement fails instead.
constexpr int kMaxMacroChain = 64;
// Replacements allowed over a whole parse. It stops macros that each name the next one several
// times, where the total grows by multiplication although no single chain is long.
constexpr long kMaxExpansions = 100000;
constexpr std::size_t kMaxFileSize = 16u << 20;

// What a shorthand control statement stands for. Control turns a row into the same ControlResource
// that a written-out CONTROL statement gives.
struct ControlKind {
    const char* keyword;
    const char* className;
    std::uint32_t style; // besides WS_CHILD | WS_VISIBLE
    // False where the statement has no text field and its id follows the keyword directly, as in
    // EDITTEXT.
    bool hasText;
};

constexpr ControlKind kControlKinds[] = {
    {"LTEXT", "STATIC", 0x0 /*SS_LEFT*/ | WS_GROUP, true},
    {"RTEXT", "STATIC", 0x2 /*SS_RIGHT*/ | WS_GROUP, true},
    {"CTEXT", "STATIC", 0x1 /*SS_CENTER*/ | WS_GROUP, true},
    {"PUSHBUTTON", "BUTTON", 0x0 /*BS_PUSHBUTTON*/ | WS_TABSTOP, true},
    {"DEFPUSHBUTTON", "BUTTON", 0x1 /*BS_DEFPUSHBUTTON*/ | WS_TABSTOP, true},
    {"GROUPBOX", "BUTTON", 0x7 /*BS_GROUPBOX*/, true},
    {"CHECKBOX", "BUTTON", 0x2 /*BS_CHECKBOX*/ | WS_TABSTOP, true},
    {"AUTOCHECKBOX", "BUTTON", 0x3 /*BS_AUTOCHECKBOX*/ | WS_TABSTOP, true},
    {"RADIOBUTTON", "BUTTON", 0x4 /*BS_RADIOBUTTON*/, true},
    {"AUTORADIOBUTTON", "BUTTON", 0x9 /*BS_AUTORADIOBUTTON*/, true},
    {"EDITTEXT", "EDIT", 0x0 /*ES_LEFT*/ | WS_BORDER | WS_TABSTOP, false},
    {"ICON", "STATIC", 0x3 /*SS_ICON*/, true},
};

// The classes that CONTROL accepts as a bare name. Control also copies this spelling over a quoted
// name that differs only in case.
constexpr const char* kClassNames[] = {"BUTTON",  "EDIT",      "STATIC",
                                       "LISTBOX", "SCROLLBAR", "COMBOBOX"};

// Compares without regard to ASCII case. The casts matter because toupper is undefined for a
// negative char, which a byte above 0x7F can be.
bool EqualsNoCase(const std::string& a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    }
    // Both must end together, so neither "ICONS" nor "ICO" matches "ICON".
    return i == a.size() && !b[i];
}

// Words a token for an error message. A string is cut to 24 bytes and its control characters
// become '?', so that script text can't break the one-line report.
std::string Describe(const Token& t) {
    switch (t.kind) {
    case TokenKind::End:
        return "end of file";
    case TokenKind::EndOfLine:
        return "end of line";
    case TokenKind::String: {
        std::string shown;
        for (char c : t.text.substr(0, 24))
            shown += static_cast<unsigned char>(c) >= 0x20 && c != 0x7F ? c : '?';
        return "string \"" + shown + (t.text.size() > 24 ? "...\"" : "\"");
    }
    default:
        return "'" + t.text + "'";
    }
}

std::string Hex(std::uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%X", v);
    return buf;
}

// Compares kind and spelling but not file or line, so the same #define met again in another header
// counts as equal. Bodies of different length are unequal.
bool SameTokens(const std::vector<Token>& a, const std::vector<Token>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Token& x, const Token& y) {
        return x.kind == y.kind && x.text == y.text;
    });
}

} // namespace

Parser::Parser(FileReader reader) : m_reader(std::move(reader)) {}

// Returns true with script filled, or false with error set to "file:line: reason". The result is
// built directly in the caller's object, so after a failure it may hold the resources read before
// the mistake. Only RcError is turned into a message; other exceptions pass through.
bool Parser::Parse(const std::string& path, Script& script, std::string& error) {
    script = Script{};
    m_script = &script;
    m_files.clear();
    m_sources.clear();
    m_conditionals.clear();
    m_macros.clear();
    m_pending.clear();
    m_expansions = 0;
    // Unary lowers this only when it returns normally, so a parse that failed inside brackets
    // leaves it above zero for the next one.
    m_depth = 0;
    m_haveLanguage = false;
    m_haveResource = false;
    m_ids.clear();
    try {
        OpenFile(path, nullptr);
        // Statement gets the first token and consumes the rest of its statement, so each turn
        // starts between two statements.
        for (;;) {
            Token t = Next();
            if (t.kind == TokenKind::End)
                break;
            Statement(t);
        }
        return true;
    } catch (const RcError& e) {
        std::string file = e.File() >= 0 && static_cast<std::size_t>(e.File()) < m_files.size()
                               ? m_files[static_cast<std::size_t>(e.File())]
                               : path;
        error = file + ":" + std::to_string(e.Line()) + ": " + e.Reason();
        return false;
    }
}

// ---------------------------------------------------------------------------
// Files, directives and macros

void Parser::OpenFile(const std::string& path, const Token* from) {
    // Counts the files open at the same time, the script included, so a header that includes
    // itself without a guard ends here. The script is opened with from null, but the stack is
    // empty then and this test can't succeed.
    if (m_sources.size() >= kMaxIncludeDepth)
        Fail(*from, "#include nested too deeply");
    std::optional<std::string> text = m_reader(path);
    if (!text) {
        if (!from)
            throw RcError(-1, 0, "cannot open the script");
        Fail(*from, "cannot open include file '" + path + "'");
    }
    // Names are added but not removed when a file ends, because tokens and errors refer to them by
    // index. A file included twice gets two entries.
    m_files.push_back(path);
    int index = static_cast<int>(m_files.size() - 1);
    // The number of conditionals open at this point is stored with the file. Directive and RawNext
    // use it to keep an included file from closing its includer's #ifdef or leaving its own open.
    m_sources.push_back({std::make_unique<Lexer>(index, std::move(*text)), m_conditionals.size()});
}

// Resolves a name against the directory of the file with the given index: "icons/a.ico" named in
// "res/app.rc" becomes "res/icons/a.ico". An absolute name is returned unchanged.
std::string Parser::PathBeside(int file, const std::string& name) const {
    std::filesystem::path p(name);
    if (p.is_absolute() || file < 0)
        return name;
    std::filesystem::path base(m_files[static_cast<std::size_t>(file)]);
    return (base.parent_path() / p).string();
}

// Looking at the innermost conditional is enough, since its active flag already includes the state
// of the regions around it.
bool Parser::Active() const {
    return m_conditionals.empty() || m_conditionals.back().active;
}

// Delivers the next token of the open files before macro replacement. Directives are carried out
// here, included files are entered and left, and tokens in skipped regions are dropped. Those
// tokens still pass through the lexer, so a malformed one is an error even there.
Token Parser::RawNext() {
    for (;;) {
        Source& source = m_sources.back();
        Token t = source.lexer->Next();
        if (t.kind == TokenKind::Directive) {
            // May push a file onto m_sources and so invalidate the source reference. The loop
            // therefore starts again and takes a new one.
            Directive(t);
            continue;
        }
        if (t.kind == TokenKind::End) {
            // Conditionals above the file's starting depth were opened in it and must be closed in
            // it. The error points at the opening directive, not at the end of the file.
            if (m_conditionals.size() > source.condDepth) {
                const Conditional& c = m_conditionals.back();
                throw RcError(c.file, c.line, "#ifdef or #ifndef without #endif");
            }
            // The outermost file stays on the stack, so m_sources.back() is still valid if a later
            // call reads on. An included file is popped, and reading goes on in its includer.
            if (m_sources.size() == 1)
                return t;
            m_sources.pop_back();
            continue;
        }
        if (t.kind == TokenKind::EndOfLine || !Active())
            continue;
        return t;
    }
}

// Delivers the next token after macro replacement. Queued tokens come first and the files are read
// only when the queue is empty, so a directive can't change a macro between a token's push back
// and its second reading.
Token Parser::Next() {
    int chain = 0;
    for (;;) {
        Token t;
        if (!m_pending.empty()) {
            t = std::move(m_pending.front());
            m_pending.pop_front();
        } else {
            t = RawNext();
        }
        if (t.kind != TokenKind::Identifier)
            return t;
        auto it = m_macros.find(t.text);
        if (it == m_macros.end())
            return t;
        // With "#define A B" and "#define B 3", reading A makes two replacements before 3 is
        // returned. The chain starts again with each call, while m_expansions runs on through the
        // parse.
        if (++chain > kMaxMacroChain || ++m_expansions > kMaxExpansions)
            Fail(t, "'" + t.text + "' expands too deeply");
        // The replacement takes the place of the name, so mistakes in it are
        // reported where the name was used.
        for (auto body = it->second.rbegin(); body != it->second.rend(); ++body) {
            // The body is walked backwards because each token goes to the front of the queue: for
            // "1 | 2" the pushes are 2, | and 1, which are then read as 1 | 2. Names in the body
            // are replaced in turn when the loop reaches them.
            Token copy = *body;
            copy.file = t.file;
            copy.line = t.line;
            m_pending.push_front(std::move(copy));
        }
    }
}

// Returns the next token, already replaced, and leaves it to be read again. Finding it may run the
// directives that stand before it, so an #include or #undef after the last token of a statement
// can take effect while that statement is still being parsed.
Token Parser::Peek() {
    Token t = Next();
    PushBack(t);
    return t;
}

void Parser::PushBack(Token token) {
    m_pending.push_front(std::move(token));
}

// The text must be skipped before the first Next, or the lexer would try to read it as tokens and
// could fail on it.
void Parser::SkipLine(Lexer& lexer) {
    lexer.SkipDirectiveText();
    for (;;) {
        Token t = lexer.Next();
        if (t.kind == TokenKind::EndOfLine || t.kind == TokenKind::End)
            return;
    }
}

// Reads straight from the lexer, past Next, so names are not replaced. A macro body is thus stored
// as written and resolved where it is used, and the macros it names may be defined later.
std::vector<Token> Parser::RestOfLine(Lexer& lexer) {
    std::vector<Token> tokens;
    for (;;) {
        Token t = lexer.Next();
        if (t.kind == TokenKind::EndOfLine || t.kind == TokenKind::End)
            return tokens;
        tokens.push_back(std::move(t));
    }
}

// Carries out one directive and consumes its line. The conditional directives are handled before
// the test of Active, because their nesting must be followed inside skipped regions too; the
// others have no effect there.
void Parser::Directive(const Token& d) {
    Lexer& lexer = *m_sources.back().lexer;
    const std::string& name = d.text;
    // Reads the line's tokens and checks that they open with a name. The name arrives unreplaced,
    // so "#ifdef A" asks about A and not about its value. Only #define may have more tokens after
    // it.
    auto nameArgument = [&]() {
        std::vector<Token> rest = RestOfLine(lexer);
        if (rest.empty() || rest[0].kind != TokenKind::Identifier)
            Fail(d, "expected a name after #" + name);
        if (rest.size() > 1 && name != "define")
            Fail(d, "unexpected " + Describe(rest[1]) + " after #" + name + " " + rest[0].text);
        return rest;
    };
    if (name == "ifdef" || name == "ifndef") {
        std::vector<Token> rest = nameArgument();
        bool defined = m_macros.count(rest[0].text) > 0;
        bool value = name == "ifdef" ? defined : !defined;
        bool parent = Active();
        // Keeping the parent's state apart from the condition's own value lets #else work out its
        // branch later. Under a skipped parent neither branch becomes active, whatever the name's
        // definition.
        m_conditionals.push_back({parent, value, parent && value, false, d.file, d.line});
        return;
    }
    if (name == "else" || name == "endif") {
        // Compares with the depth at which this file began, so an #endif in an included file can't
        // close a conditional of the file that includes it.
        if (m_conditionals.size() <= m_sources.back().condDepth)
            Fail(d, "#" + name + " without #ifdef or #ifndef");
        std::vector<Token> rest = RestOfLine(lexer);
        (void)rest; // a name after #endif is a common comment
        Conditional& c = m_conditionals.back();
        if (name == "endif") {
            m_conditionals.pop_back();
            return;
        }
        if (c.seenElse)
            Fail(d, "second #else");
        c.seenElse = true;
        // With an active parent this turns the region over: after a false #ifdef the #else part is
        // read, after a true one it is skipped. With an inactive parent it stays skipped.
        c.active = c.parentActive && !c.value;
        return;
    }
    if (name == "if" || name == "elif") {
        // Only where the whole conditional is skipped anyway can its
        // condition go unread; its #endif must still close it.
        const bool inSkipped = name == "if" ? !Active()
                                            : m_conditionals.size() > m_sources.back().condDepth &&
                                                  !m_conditionals.back().parentActive;
        // For #elif a skipped first branch is not enough. If the parent is active, the condition
        // would decide whether the next lines count, so it can't be ignored.
        if (!inSkipped)
            Fail(d, "#" + name + " is not supported; use #ifdef or #ifndef");
        SkipLine(lexer);
        // With parentActive false, an #else in this conditional can't switch reading on either. An
        // #elif changes nothing on the stack.
        if (name == "if")
            m_conditionals.push_back({false, false, false, false, d.file, d.line});
        return;
    }
    // From here on directives act only in active regions. In a skipped one an #include opens
    // nothing, and even an unknown directive passes.
    if (!Active()) {
        SkipLine(lexer);
        return;
    }
    if (name == "include") {
        // The name has to be taken before any other token of the line, since <name> is not
        // something Next reads as one token.
        std::string file = lexer.ReadIncludeName();
        std::vector<Token> rest = RestOfLine(lexer);
        if (!rest.empty())
            Fail(d, "unexpected " + Describe(rest[0]) + " after #include");
        // The line was read to its end first. Once the new file is popped, this file's lexer
        // therefore goes on at the following line.
        OpenFile(PathBeside(d.file, file), &d);
        return;
    }
    if (name == "define") {
        std::vector<Token> rest = nameArgument();
        std::string macro = rest[0].text;
        // Everything after the name is the body, an opening parenthesis included, so macros take
        // no parameters. An empty body is allowed and makes the name vanish where it is used.
        std::vector<Token> body(rest.begin() + 1, rest.end());
        auto it = m_macros.find(macro);
        // Repeating a definition with the same tokens is accepted, so a header without a guard may
        // be included twice.
        if (it != m_macros.end() && !SameTokens(it->second, body))
            Fail(d, "'" + macro + "' redefined with another value");
        m_macros[macro] = std::move(body);
        return;
    }
    if (name == "undef") {
        // Removing a name that is not defined does nothing.
        m_macros.erase(nameArgument()[0].text);
        return;
    }
    if (name == "pragma") {
        SkipLine(lexer);
        return;
    }
    Fail(d, "unknown directive '#" + name + "'");
}

// ---------------------------------------------------------------------------
// Helpers

void Parser::Fail(const Token& at, const std::string& reason) const {
    throw RcError(at.file, at.line, reason);
}

// Only an identifier can be a keyword; the quoted string "BEGIN" is not one.
bool Parser::IsKeyword(const Token& t, const char* keyword) const {
    return t.kind == TokenKind::Identifier && EqualsNoCase(t.text, keyword);
}

bool Parser::IsBegin(const Token& t) const {
    return IsKeyword(t, "BEGIN") || (t.kind == TokenKind::Punct && t.text == "{");
}

// Accepts either spelling without looking at how the block was opened, so BEGIN may be closed by
// }.
bool Parser::IsEnd(const Token& t) const {
    return IsKeyword(t, "END") || (t.kind == TokenKind::Punct && t.text == "}");
}

void Parser::ExpectBegin() {
    Token t = Next();
    if (!IsBegin(t))
        Fail(t, "expected BEGIN, found " + Describe(t));
}

void Parser::ExpectComma() {
    Token t = Next();
    if (t.kind != TokenKind::Punct || t.text != ",")
        Fail(t, "expected ',', found " + Describe(t));
}

// Takes a comma if one is next and tells whether it did. Callers use it both for commas that may
// be left out and to learn whether another optional field follows.
bool Parser::SkipComma() {
    Token t = Peek();
    if (t.kind == TokenKind::Punct && t.text == ",") {
        Next();
        return true;
    }
    return false;
}

std::string Parser::ExpectString(const char* what) {
    Token t = Next();
    if (t.kind != TokenKind::String)
        Fail(t, std::string("expected ") + what + ", found " + Describe(t));
    return t.text;
}

// Passes over any number of these words in any order; they have no effect on the resource.
void Parser::SkipMemoryOptions() {
    static constexpr const char* kOptions[] = {"DISCARDABLE", "MOVEABLE", "FIXED",
                                               "PURE",        "IMPURE",   "PRELOAD",
                                               "LOADONCALL",  "SHARED",   "NONSHARED"};
    for (;;) {
        Token t = Peek();
        bool option = std::any_of(std::begin(kOptions), std::end(kOptions),
                                  [&](const char* o) { return IsKeyword(t, o); });
        if (!option)
            return;
        Next();
    }
}

// ---------------------------------------------------------------------------
// Expressions, in the unsigned 32-bit arithmetic of the platform's compiler

std::uint32_t Parser::Expression() {
    // | binds more loosely than + and -, so "1 | 2 + 4" is 1 | 6, which is 7. The token that ends
    // the expression stays in the queue for the caller.
    std::uint32_t v = AddExpression();
    for (;;) {
        Token t = Peek();
        if (t.kind != TokenKind::Punct || t.text != "|")
            return v;
        Next();
        v |= AddExpression();
    }
}

std::uint32_t Parser::AddExpression() {
    std::uint32_t v = Unary();
    for (;;) {
        Token t = Peek();
        if (t.kind != TokenKind::Punct || (t.text != "+" && t.text != "-"))
            return v;
        Next();
        std::uint32_t rhs = Unary();
        // Works from left to right, so 10 - 3 - 2 is 5. Results wrap modulo 2^32: 0 - 1 gives
        // 0xFFFFFFFF.
        v = t.text == "+" ? v + rhs : v - rhs;
    }
}

std::uint32_t Parser::Unary() {
    Token t = Next();
    if (t.kind == TokenKind::Number)
        return t.number;
    if (t.kind == TokenKind::Identifier) {
        // Next has already replaced the script's own macros, so a #define takes precedence over a
        // built-in constant of the same name.
        if (std::optional<std::uint32_t> v = LookupConstant(t.text))
            return *v;
        Fail(t, "unknown identifier '" + t.text + "'");
    }
    if (t.kind == TokenKind::Punct && (t.text == "-" || t.text == "~" || t.text == "(")) {
        // Counts open brackets and leading signs alike, since each adds a level of recursion.
        // Terms side by side don't add up, because the count drops again after each one.
        if (++m_depth > kMaxNesting)
            Fail(t, "expression nested too deeply");
        std::uint32_t v;
        if (t.text == "(") {
            v = Expression();
            Token close = Next();
            if (close.kind != TokenKind::Punct || close.text != ")")
                Fail(close, "expected ')', found " + Describe(close));
        } else {
            std::uint32_t operand = Unary();
            // -5 becomes 0xFFFFFFFB. Coordinate and the control id turn such a value back into a
            // negative number, while Word refuses it.
            v = t.text == "-" ? 0u - operand : ~operand;
        }
        --m_depth;
        return v;
    }
    if (t.kind == TokenKind::End)
        Fail(t, "unexpected end of file");
    Fail(t, "expected a number, found " + Describe(t));
}

// Applies the operands one after another to the defaults: a plain one sets bits and one after NOT
// clears them. From 0x50010000, "NOT 0x10000000 | 0x800000" gives first 0x40010000, then
// 0x40810000. Operands are read with AddExpression, because Expression would take the | itself and
// the next NOT would be read as a name.
std::uint32_t Parser::Style(std::uint32_t defaults) {
    std::uint32_t v = defaults;
    for (;;) {
        if (IsKeyword(Peek(), "NOT")) {
            Next();
            v &= ~AddExpression();
        } else {
            v |= AddExpression();
        }
        Token t = Peek();
        if (t.kind != TokenKind::Punct || t.text != "|")
            return v;
        Next();
    }
}

// Reads an expression that must fit in 16 bits. The first token is noted beforehand so that an
// error points at the start of the value. -1 arrives as 4294967295 and is refused.
std::uint16_t Parser::Word(const char* what) {
    Token at = Peek();
    std::uint32_t v = Expression();
    if (v > 0xFFFF)
        Fail(at, std::string(what) + " " + std::to_string(v) + " out of range (0 to 65535)");
    return static_cast<std::uint16_t>(v);
}

// Reads the 32-bit result as signed, so 0xFFFFFFFB is -5, and limits it to the range of a signed
// 16-bit number.
int Parser::Coordinate() {
    Token at = Peek();
    auto v = static_cast<std::int32_t>(Expression());
    if (v < -32768 || v > 32767)
        Fail(at, "position or size " + std::to_string(v) + " out of range");
    return v;
}

// ---------------------------------------------------------------------------
// Statements

void Parser::ClaimId(const char* type, std::uint32_t id, const Token& at) {
    // Ids are unique within a type, so a menu and a dialog may both be 100. DIALOG and DIALOGEX
    // are claimed under one name and share their ids.
    if (!m_ids.insert({type, id}).second) {
        std::string what = std::string(type) == "STRING" ? "string" : type;
        Fail(at, "duplicate " + what + " id " + std::to_string(id));
    }
}

// Parses one statement whose first token has already been taken. LANGUAGE and STRINGTABLE are
// tested first because they have no id; every other statement opens with an id expression followed
// by its type.
void Parser::Statement(const Token& first) {
    if (IsKeyword(first, "LANGUAGE")) {
        Language();
        return;
    }
    if (IsKeyword(first, "STRINGTABLE")) {
        m_haveResource = true;
        StringTable();
        return;
    }
    // A name that is neither a macro nor a constant can't be an id. If a resource type follows, as
    // in "IDR_MAIN MENU", the name is reported as an undefined identifier, otherwise as an unknown
    // keyword.
    if (first.kind == TokenKind::Identifier && !LookupConstant(first.text)) {
        Token type = Peek();
        static constexpr const char* kTypes[] = {"MENU",   "DIALOG", "DIALOGEX",
                                                 "BITMAP", "ICON",   "VERSIONINFO"};
        bool typed = std::any_of(std::begin(kTypes), std::end(kTypes),
                                 [&](const char* k) { return IsKeyword(type, k); });
        Fail(first, (typed ? "unknown identifier '" : "unknown keyword '") + first.text + "'");
    }
    if (first.kind == TokenKind::String || first.kind == TokenKind::End ||
        (first.kind == TokenKind::Punct && first.text != "(" && first.text != "-" &&
         first.text != "~"))
        Fail(first, "unexpected " + Describe(first) + " at the start of a statement");
    // The id may be a whole expression, so its first token goes back to be read as part of it:
    // "100 + 1 MENU" defines menu 101.
    PushBack(first);
    std::uint32_t id = Expression();
    // The message shows the value as signed, so an id of -1 is reported as -1 and not as
    // 4294967295.
    if (id < 1 || id > 0xFFFF)
        Fail(first, "resource id " + std::to_string(static_cast<std::int32_t>(id)) +
                        " out of range (1 to 65535)");
    Token type = Next();
    m_haveResource = true;
    if (IsKeyword(type, "MENU"))
        Menu(id, type);
    else if (IsKeyword(type, "DIALOG"))
        Dialog(id, type, DialogForm::kPlain);
    else if (IsKeyword(type, "DIALOGEX"))
        Dialog(id, type, DialogForm::kExtended);
    else if (IsKeyword(type, "BITMAP"))
        Blob(id, type, BlobKind::kBitmap);
    else if (IsKeyword(type, "ICON"))
        Blob(id, type, BlobKind::kIcon);
    else if (IsKeyword(type, "VERSIONINFO"))
        VersionInfo(type);
    else if (type.kind == TokenKind::Identifier)
        Fail(type, "unknown keyword '" + type.text + "'");
    else
        Fail(type, "expected a resource type after the id, found " + Describe(type));
}

void Parser::Language() {
    Token at = Peek();
    std::uint32_t primary = Expression();
    ExpectComma();
    std::uint32_t sub = Expression();
    if (primary > 0x3FF || sub > 0x3F)
        Fail(at, "language out of range");
    // A Win32 language id holds the primary language in the low 10 bits and the sublanguage in the
    // 6 above, hence the limits 0x3FF and 0x3F. Primary 0x09 with sublanguage 0x01 gives 0x0409.
    auto language = static_cast<std::uint16_t>((sub << 10) | primary);
    // The compiled tables hold one language for the whole module.
    if ((m_haveLanguage || m_haveResource) && language != m_script->language)
        Fail(at, "every resource must be under the same language");
    // The first LANGUAGE may choose freely only if no resource precedes it. A resource read
    // without one already stands under the script's initial language, and a later statement can
    // then only repeat that value.
    m_haveLanguage = true;
    m_script->language = language;
}

void Parser::StringTable() {
    SkipMemoryOptions();
    ExpectBegin();
    for (;;) {
        Token t = Next();
        if (IsEnd(t))
            return;
        // The token was taken only to look for the end of the table. At the end of the file it
        // goes back as well, and Word then fails on it, which ends the loop.
        PushBack(t);
        std::uint16_t id = Word("string id");
        SkipComma();
        std::string text = ExpectString("a string");
        // Claimed ids last for the whole parse, so a string id must be unique across all string
        // tables of the script.
        ClaimId("STRING", id, t);
        m_script->strings.push_back({id, std::move(text)});
    }
}

void Parser::Menu(std::uint32_t id, const Token& at) {
    ClaimId("MENU", id, at);
    SkipMemoryOptions();
    MenuResource menu;
    menu.id = id;
    MenuBlock(menu.items, 0);
    m_script->menus.push_back(std::move(menu));
}

// Collects option flags up to the first token that is no option, which stays in the queue for
// MenuBlock. Commas between options may be left out, but a comma must be followed by an option.
std::uint32_t Parser::MenuOptions() {
    struct Option {
        const char* name;
        std::uint32_t flag;
    };
    static constexpr Option kOptions[] = {
        {"CHECKED", MF_CHECKED},           {"GRAYED", MF_GRAYED},       {"INACTIVE", MF_DISABLED},
        {"MENUBARBREAK", MF_MENUBARBREAK}, {"MENUBREAK", MF_MENUBREAK}, {"HELP", MF_HELP},
    };
    std::uint32_t flags = 0;
    for (;;) {
        bool comma = SkipComma();
        Token t = Peek();
        const Option* found = nullptr;
        for (const Option& o : kOptions) {
            if (IsKeyword(t, o.name))
                found = &o;
        }
        if (!found) {
            if (comma)
                Fail(t, "unknown menu option " + Describe(t));
            return flags;
        }
        Next();
        flags |= found->flag;
    }
}

// Appends one level of the menu to a list shared by all levels, each popup directly before its
// children. For popup File with Open and Exit, then item Help, the list is File, Open, Exit, Help;
// MF_END goes to Exit, the last of the popup, and to Help, the last of the menu.
void Parser::MenuBlock(std::vector<MenuItem>& items, int depth) {
    if (depth > kMaxNesting)
        Fail(Peek(), "menu nested too deeply");
    ExpectBegin();
    // An index and not a pointer, because the list grows, also in nested calls, and may move its
    // elements. It follows this level's entries only: children of a popup don't change it.
    std::size_t last = items.size();
    bool any = false;
    for (;;) {
        Token t = Next();
        if (IsEnd(t)) {
            // The flat template marks the last entry of each level.
            if (!any)
                Fail(t, "empty menu or popup");
            items[last].flags |= MF_END;
            return;
        }
        MenuItem item;
        if (IsKeyword(t, "MENUITEM")) {
            Token what = Next();
            if (IsKeyword(what, "SEPARATOR")) {
                item.flags = MF_SEPARATOR;
            } else if (what.kind == TokenKind::String) {
                item.text = what.text;
                ExpectComma();
                item.id = Word("menu id");
                item.flags = MenuOptions();
            } else {
                Fail(what,
                     "expected a string or SEPARATOR after MENUITEM, found " + Describe(what));
            }
            last = items.size();
            items.push_back(std::move(item));
            any = true;
        } else if (IsKeyword(t, "POPUP")) {
            item.text = ExpectString("the popup's text");
            item.flags = MF_POPUP | MenuOptions();
            last = items.size();
            items.push_back(std::move(item));
            any = true;
            // The popup must already be in the list, since its children are recognized by
            // following it.
            MenuBlock(items, depth + 1);
        } else if (t.kind == TokenKind::End) {
            Fail(t, "unexpected end of file in a menu");
        } else {
            Fail(t, "expected MENUITEM, POPUP or END, found " + Describe(t));
        }
    }
}

void Parser::Dialog(std::uint32_t id, const Token& at, DialogForm form) {
    const bool extended = form == DialogForm::kExtended;
    ClaimId("DIALOG", id, at);
    SkipMemoryOptions();
    DialogResource dialog;
    dialog.id = id;
    dialog.x = Coordinate();
    ExpectComma();
    dialog.y = Coordinate();
    ExpectComma();
    dialog.cx = Coordinate();
    ExpectComma();
    dialog.cy = Coordinate();
    if (extended && SkipComma())
        Expression(); // help id, which the tables do not keep
    // Without a STYLE statement a dialog gets the compiler's usual frame.
    dialog.style = WS_POPUP | WS_BORDER | WS_SYSMENU;
    // Remembered until all header statements are read. STYLE replaces the whole style, so bits set
    // at once by CAPTION or FONT would be lost if STYLE came after them.
    bool caption = false;
    bool font = false;
    for (;;) {
        Token t = Next();
        if (IsBegin(t))
            break;
        if (IsKeyword(t, "STYLE")) {
            // Starts from zero, so a STYLE statement discards the default frame instead of adding
            // to it.
            dialog.style = Style(0);
        } else if (IsKeyword(t, "EXSTYLE")) {
            dialog.exStyle = Style(0);
        } else if (IsKeyword(t, "CAPTION")) {
            dialog.caption = ExpectString("the caption");
            caption = true;
        } else if (IsKeyword(t, "FONT")) {
            Token sizeAt = Peek();
            std::uint16_t size = Word("font size");
            if (size == 0)
                Fail(sizeAt, "font size must not be 0");
            dialog.pointSize = size;
            ExpectComma();
            dialog.fontName = ExpectString("the font's name");
            if (dialog.fontName.empty())
                Fail(t, "empty font name");
            // weight, italic and character set of an extended dialog
            for (int i = 0; extended && i < 3 && SkipComma(); ++i)
                Expression();
            font = true;
        } else if (t.kind == TokenKind::Identifier) {
            Fail(t, "unknown keyword '" + t.text + "' in a dialog");
        } else {
            Fail(t, "expected BEGIN, found " + Describe(t));
        }
    }
    // With a caption and no STYLE, 0x80880000 becomes 0x80C80000, as WS_CAPTION includes the
    // WS_BORDER bit; a font then makes it 0x80C80040.
    if (caption)
        dialog.style |= WS_CAPTION;
    if (font)
        dialog.style |= DS_SETFONT;
    // Each call of Control consumes one statement. It also rejects the end of the file, so an
    // unclosed dialog can't keep this loop running.
    for (;;) {
        Token t = Next();
        if (IsEnd(t))
            break;
        Control(t, dialog, form);
    }
    m_script->dialogs.push_back(std::move(dialog));
}

// Parses one control from its keyword on and appends it to the dialog. The shorthand statements
// and CONTROL share the text, id and position, but differ in where class and style come from.
void Parser::Control(const Token& keyword, DialogResource& dialog, DialogForm form) {
    const bool extended = form == DialogForm::kExtended;
    const ControlKind* kind = nullptr;
    for (const ControlKind& k : kControlKinds) {
        if (IsKeyword(keyword, k.keyword))
            kind = &k;
    }
    // CONTROL is not in the table, so kind is null exactly when generic is true once the check
    // below has passed. Later uses of kind rely on that.
    bool generic = IsKeyword(keyword, "CONTROL");
    if (!kind && !generic) {
        if (keyword.kind == TokenKind::End)
            Fail(keyword, "unexpected end of file in a dialog");
        Fail(keyword, "unknown control statement " + Describe(keyword));
    }
    ControlResource c;
    if (generic || kind->hasText) {
        Token text = Next();
        if (text.kind == TokenKind::String) {
            c.text = text.text;
        } else {
            // Anything but a string is read as the number of a resource, and since the token goes
            // back it may be a full expression.
            PushBack(text);
            c.textOrdinal = Word("text resource id");
        }
        ExpectComma();
    }
    Token idAt = Peek();
    auto id = static_cast<std::int32_t>(Expression());
    // The range covers both readings of a 16-bit id: -1 and 65535 are each accepted and kept as
    // written.
    if (id < -32768 || id > 0xFFFF)
        Fail(idAt, "control id " + std::to_string(id) + " out of range");
    c.id = id;
    ExpectComma();
    bool icon = kind && std::string(kind->keyword) == "ICON";
    if (generic) {
        Token cls = Next();
        if (cls.kind != TokenKind::String && cls.kind != TokenKind::Identifier)
            Fail(cls, "expected a control class, found " + Describe(cls));
        // A bare name must be one of the system's classes; a string may name any.
        c.className = cls.kind == TokenKind::String ? cls.text : std::string();
        // Replaces "button" with BUTTON. A quoted name that matches none stays as written, whereas
        // an unmatched bare name leaves the class empty and fails below.
        for (const char* known : kClassNames) {
            if (EqualsNoCase(cls.text, known))
                c.className = known;
        }
        if (c.className.empty())
            Fail(cls, cls.kind == TokenKind::String ? "empty control class"
                                                    : "unknown control class '" + cls.text + "'");
        ExpectComma();
        // CONTROL gives its style before the rectangle and the other statements give it after,
        // which is why the optional style further down is not read for CONTROL.
        c.style = Style(WS_CHILD | WS_VISIBLE);
        ExpectComma();
    } else {
        c.className = kind->className;
        c.style = kind->style | WS_CHILD | WS_VISIBLE;
    }
    c.x = Coordinate();
    ExpectComma();
    c.y = Coordinate();
    // Only an icon may stop after its position; CONTROL gave its style above.
    bool sized = true;
    // Without a comma here the icon ends after its position, and its size and extended style keep
    // their initial values.
    if (icon)
        sized = SkipComma();
    else
        ExpectComma();
    if (sized) {
        c.cx = Coordinate();
        ExpectComma();
        c.cy = Coordinate();
        // The style starts from the defaults of this kind, so NOT can remove one of them: a
        // PUSHBUTTON begins with 0x50010000, and "NOT 0x10000" leaves 0x50000000.
        if (!generic && SkipComma())
            c.style = Style(c.style);
        if (SkipComma())
            c.exStyle = Style(0);
    }
    if (extended && SkipComma())
        Expression(); // help id
    dialog.controls.push_back(std::move(c));
}

void Parser::Blob(std::uint32_t id, const Token& at, BlobKind kind) {
    const bool icon = kind == BlobKind::kIcon;
    std::vector<BlobResource>& list = icon ? m_script->icons : m_script->bitmaps;
    ClaimId(icon ? "ICON" : "BITMAP", id, at);
    SkipMemoryOptions();
    Token name = Next();
    if (name.kind != TokenKind::String)
        Fail(name, "expected a file name, found " + Describe(name));
    if (name.text.empty())
        Fail(name, "empty file name");
    // The path is relative to the file the name token belongs to. If a macro supplied the name,
    // that is the file where the macro was used, because Next gives its tokens that position.
    std::string path = PathBeside(name.file, name.text);
    std::optional<std::string> bytes = m_reader(path);
    if (!bytes)
        Fail(name, "cannot open file '" + name.text + "'");
    // Tested once the file has been read in full. The limit is 16777216 bytes, and a file of
    // exactly that size passes.
    if (bytes->size() > kMaxFileSize)
        Fail(name, "file '" + name.text + "' is too large");
    // An icon file needs 22 bytes, a 6-byte header and one 16-byte entry, with type 1 and an image
    // count other than zero. The size is tested first so that the byte tests stay inside the data.
    // This reference must not be used after the bytes are moved into the list.
    const std::string& b = *bytes;
    // Only the signature: the platform decodes the rest when it loads them.
    if (icon && (b.size() < 6 + 16 || b[0] != 0 || b[1] != 0 || b[2] != 1 || b[3] != 0 ||
                 (b[4] == 0 && b[5] == 0)))
        Fail(name, "'" + name.text + "' is not an icon file");
    // The 54 bytes are the 14-byte file header and the 40-byte information header of a bitmap.
    if (!icon && (b.size() < 14 + 40 || b[0] != 'B' || b[1] != 'M'))
        Fail(name, "'" + name.text + "' is not a bitmap file");
    list.push_back({id, path, std::move(*bytes)});
}

// Parses the one version resource a script may have. It is built in a local and stored at the end,
// after the two blocks have been compared. Its id is checked by Statement but not kept.
void Parser::VersionInfo(const Token& at) {
    if (m_script->hasVersion)
        Fail(at, "duplicate VERSIONINFO");
    VersionResource v;
    // Reads one to four numbers. "1, 2" sets the first two parts and leaves the other two as they
    // were.
    auto versionParts = [&](std::uint16_t(&parts)[4]) {
        parts[0] = Word("version number");
        for (int i = 1; i < 4 && SkipComma(); ++i)
            parts[i] = Word("version number");
    };
    for (;;) {
        Token t = Next();
        if (IsBegin(t))
            break;
        if (IsKeyword(t, "FILEVERSION"))
            versionParts(v.fileVersion);
        else if (IsKeyword(t, "PRODUCTVERSION"))
            versionParts(v.productVersion);
        else if (IsKeyword(t, "FILEFLAGSMASK"))
            v.flagsMask = Expression();
        else if (IsKeyword(t, "FILEFLAGS"))
            v.flags = Expression();
        else if (IsKeyword(t, "FILEOS"))
            v.os = Expression();
        else if (IsKeyword(t, "FILETYPE"))
            v.fileType = Expression();
        else if (IsKeyword(t, "FILESUBTYPE"))
            v.fileSubtype = Expression();
        else if (t.kind == TokenKind::Identifier)
            Fail(t, "unknown keyword '" + t.text + "' in VERSIONINFO");
        else
            Fail(t, "expected BEGIN, found " + Describe(t));
    }
    // The two blocks may come in either order, so their languages can be compared only after both
    // have been read.
    bool haveStrings = false;
    bool haveTranslation = false;
    std::uint16_t language = 0;
    std::uint16_t codePage = 0;
    for (;;) {
        Token t = Next();
        if (IsEnd(t))
            break;
        if (!IsKeyword(t, "BLOCK"))
            Fail(t, "expected BLOCK or END, found " + Describe(t));
        Token name = Next();
        // Block names are compared exactly, unlike keywords, so "stringfileinfo" is an unknown
        // block.
        if (name.kind == TokenKind::String && name.text == "StringFileInfo") {
            if (haveStrings)
                Fail(name, "second StringFileInfo block");
            haveStrings = true;
            VersionStrings(v);
        } else if (name.kind == TokenKind::String && name.text == "VarFileInfo") {
            // The flag lives in this method, so a second Translation is noticed even if it stands
            // in another VarFileInfo block.
            VersionTranslation(haveTranslation, language, codePage);
        } else {
            Fail(name, "unknown block " + (name.kind == TokenKind::String ? "'" + name.text + "'"
                                                                          : Describe(name)));
        }
    }
    // The tables keep one language and code page; both places must agree.
    if (haveTranslation && haveStrings && (language != v.language || codePage != v.codePage))
        Fail(at, "the Translation value " + Hex(language) + ", " + std::to_string(codePage) +
                     " does not match the string block");
    // Without a string block the Translation is the only source of language and code page;
    // otherwise the block's name has already set them.
    if (haveTranslation && !haveStrings) {
        v.language = language;
        v.codePage = codePage;
    }
    m_script->hasVersion = true;
    m_script->version = std::move(v);
}

void Parser::VersionStrings(VersionResource& v) {
    ExpectBegin();
    bool haveBlock = false;
    for (;;) {
        Token t = Next();
        if (IsEnd(t))
            return;
        if (!IsKeyword(t, "BLOCK"))
            Fail(t, "expected BLOCK or END, found " + Describe(t));
        if (haveBlock)
            Fail(t, "only one language block is supported in StringFileInfo");
        haveBlock = true;
        Token name = Next();
        // Length and digits are checked before the conversion, so stoul below meets neither a sign
        // nor a prefix and can't throw.
        bool hex = name.kind == TokenKind::String && name.text.size() == 8 &&
                   std::all_of(name.text.begin(), name.text.end(),
                               [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
        if (!hex)
            Fail(name, "a string block is named by 8 hex digits (language and code page)");
        // The first four digits are the language and the last four the code page: "040904B0" gives
        // 0x0409 and 0x04B0, which is 1200. A matching Translation is written 0x409, 1200.
        v.language = static_cast<std::uint16_t>(std::stoul(name.text.substr(0, 4), nullptr, 16));
        v.codePage = static_cast<std::uint16_t>(std::stoul(name.text.substr(4, 4), nullptr, 16));
        ExpectBegin();
        for (;;) {
            Token value = Next();
            if (IsEnd(value))
                break;
            if (!IsKeyword(value, "VALUE"))
                Fail(value, "expected VALUE or END, found " + Describe(value));
            std::string key = ExpectString("the value's name");
            ExpectComma();
            std::string text = ExpectString("the value's text");
            // Scripts often spell out the terminating zero ("1.0\0").
            while (!text.empty() && text.back() == '\0')
                text.pop_back();
            // Names are compared exactly, case included. The search must come before the key is
            // moved into the list, which keeps the order of the script.
            for (const auto& s : v.strings) {
                if (s.first == key)
                    Fail(value, "duplicate VALUE '" + key + "'");
            }
            v.strings.emplace_back(std::move(key), std::move(text));
        }
    }
}

// Reads the body of a VarFileInfo block. The results are set only when a Translation is found; an
// empty block leaves haveTranslation as it was, and VersionInfo then has nothing to compare.
void Parser::VersionTranslation(bool& haveTranslation, std::uint16_t& language,
                                std::uint16_t& codePage) {
    ExpectBegin();
    for (;;) {
        Token t = Next();
        if (IsEnd(t))
            return;
        if (!IsKeyword(t, "VALUE"))
            Fail(t, "expected VALUE or END, found " + Describe(t));
        std::string key = ExpectString("the value's name");
        if (key != "Translation")
            Fail(t, "unknown VarFileInfo value '" + key + "'");
        if (haveTranslation)
            Fail(t, "second Translation value");
        ExpectComma();
        language = Word("language");
        ExpectComma();
        codePage = Word("code page");
        haveTranslation = true;
        // Further pairs name other translations, which the tables cannot hold.
        if (SkipComma())
            Fail(Peek(), "only one translation is supported");
    }
}

} // namespace rc
