// Reads a resource script into a Script. The script's own files (the script,
// what it includes, the pictures it names) come through a reader, so the
// parser can be fed from memory.
#pragma once

#include "tools/rc/lexer.h"
#include "tools/rc/script.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace rc {

// Returns the bytes of the file at path, or nothing when it cannot be read.
using FileReader = std::function<std::optional<std::string>(const std::string& path)>;

class Parser {
public:
    explicit Parser(FileReader reader);

    // Reads the script at path. On the first mistake it stops and returns
    // false with error set to "file:line: reason".
    bool Parse(const std::string& path, Script& script, std::string& error);

private:
    struct Source {
        std::unique_ptr<Lexer> lexer;
        std::size_t condDepth; // open conditionals when the file was entered
    };
    struct Conditional {
        bool parentActive;
        bool value;
        bool active;
        bool seenElse;
        int file;
        int line;
    };

    // Tokens, after directives, conditionals and macros.
    Token Next();
    Token Peek();
    void PushBack(Token token);
    Token RawNext();
    bool Active() const;
    void OpenFile(const std::string& path, const Token* from);
    void Directive(const Token& directive);
    void SkipLine(Lexer& lexer);
    std::vector<Token> RestOfLine(Lexer& lexer);
    std::string PathBeside(int file, const std::string& name) const;

    [[noreturn]] void Fail(const Token& at, const std::string& reason) const;
    bool IsKeyword(const Token& t, const char* keyword) const;
    bool IsBegin(const Token& t) const;
    bool IsEnd(const Token& t) const;
    void ExpectBegin();
    void ExpectComma();
    bool SkipComma();
    std::string ExpectString(const char* what);
    void SkipMemoryOptions();

    // Expressions: | + - unary - ~ and parentheses over numbers and names.
    std::uint32_t Expression();
    std::uint32_t AddExpression();
    std::uint32_t Unary();
    std::uint32_t Style(std::uint32_t defaults);
    std::uint16_t Word(const char* what);
    int Coordinate();

    void Statement(const Token& first);
    void Language();
    void StringTable();
    void Menu(std::uint32_t id, const Token& at);
    void MenuBlock(std::vector<MenuItem>& items, int depth);
    std::uint32_t MenuOptions();
    // DIALOGEX adds a help id to the dialog and to each control, and a
    // weight, italic and character set to its font.
    enum class DialogForm { kPlain, kExtended };
    enum class BlobKind { kBitmap, kIcon };
    void Dialog(std::uint32_t id, const Token& at, DialogForm form);
    void Control(const Token& keyword, DialogResource& dialog, DialogForm form);
    void Blob(std::uint32_t id, const Token& at, BlobKind kind);
    void VersionInfo(const Token& at);
    void VersionStrings(VersionResource& version);
    void VersionTranslation(bool& haveTranslation, std::uint16_t& language,
                            std::uint16_t& codePage);
    // Fails on a second resource of the same type and number.
    void ClaimId(const char* type, std::uint32_t id, const Token& at);

    FileReader m_reader;
    Script* m_script = nullptr;
    std::vector<std::string> m_files;
    std::vector<Source> m_sources;
    std::vector<Conditional> m_conditionals;
    std::map<std::string, std::vector<Token>> m_macros;
    std::set<std::pair<std::string, std::uint32_t>> m_ids;
    std::deque<Token> m_pending;
    long m_expansions = 0;
    int m_depth = 0;
    bool m_haveLanguage = false;
    bool m_haveResource = false;
};

} // namespace rc
