/*
 * Implements a handful of Win32 kernel calls over the C++ runtime: message formatting, local
 * memory, scaled division, bounded string copying, module lookup, UI language and version.
 * FormatMessageA picks a template, expands it through the helpers in the unnamed namespace unless
 * inserts are to be left alone, and can return the result in a LocalAlloc block, which LocalFree
 * then releases. LocalAlloc, LocalFree and LocalLock share one set of live block addresses under a
 * mutex, while the UI language is kept per thread. Failures are mostly reported through
 * SetLastError together with a zero or null result.
 */
#include "platform/winapi/kernel.h"

#include "platform/no_destructor.h"
#include "platform/winapi/internal/platform_faults.h"
#include "platform/winapi/internal/system_messages.h"
#include "platform/winapi/resources.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

thread_local LANGID t_uiLanguage = MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT);

// ---- Local memory ----

struct LocalHeap {
    std::mutex lock;
    // Addresses handed out by LocalAlloc and not yet freed; a pointer missing here is refused
    // before it can reach std::free.
    std::unordered_set<void*> blocks;
};

// The function-local static is built on first use, and the language makes that safe when several
// threads arrive at once.
LocalHeap& Heap() {
    static KNoDestructor<LocalHeap> heap;
    return *heap;
}

// ---- Message composition ----

struct Insert {
    std::string conversion = "s"; // printf conversion without the '%'
    bool seen = false;
};

bool IsNumberConversion(char c) {
    return c == 'd' || c == 'i' || c == 'u' || c == 'x' || c == 'X' || c == 'c';
}

// Reads "!conversion!" after an insert number; false for a conversion we do not support.
bool ReadConversion(const char*& p, std::string& conversion) {
    // With no "!...!" after the number the insert is a string, so "%1" means the same as "%1!s!".
    if (*p != '!') {
        conversion = "s";
        return true;
    }
    const char* end = std::strchr(p + 1, '!');
    if (!end) {
        return false;
    }
    std::string s(p + 1, end);
    std::size_t i = 0;
    // '*' is not in this set, so a width taken from an extra argument is rejected below; printf
    // would otherwise read an argument that AppendInsert never passes.
    while (i < s.size() && std::strchr("-+ #0123456789.", s[i])) {
        ++i;
    }
    std::string flags = s.substr(0, i);
    while (i < s.size() && (s[i] == 'l' || s[i] == 'h')) {
        ++i; // every integer insert is 32 bits, as on the platform
    }
    // Exactly one conversion letter must remain. "!-08lx!" yields "-08x", while an empty "!!" or
    // "!s2!" fails; at the end of the text the first test is true, so s[i] is not examined.
    if (i + 1 != s.size() || !(s[i] == 's' || IsNumberConversion(s[i]))) {
        return false;
    }
    conversion = flags + s[i];
    // The caller's position moves only on success, to just past the closing '!'.
    p = end + 1;
    return true;
}

// Takes one or two digits, the first not 0, so n is 1 to 99: "%123" is insert 12 followed by the
// character 3.
bool ReadInsertNumber(const char*& p, int& n) {
    if (*p < '1' || *p > '9') {
        return false;
    }
    n = *p++ - '0';
    if (*p >= '0' && *p <= '9') {
        n = n * 10 + (*p++ - '0');
    }
    return true;
}

// One insert through printf, with its flags, width and precision whatever
// their size: a padded number or a string may come out as long as it asks.
bool AppendInsert(const std::string& conversion, DWORD_PTR value, std::string& out) {
    const std::string format = "%" + conversion;
    auto print = [&](auto argument) {
        // A dry run measures the output, so the buffer can be sized exactly before the real print.
        const int n = std::snprintf(nullptr, 0, format.c_str(), argument);
        if (n < 0) {
            return false;
        }
        const std::size_t at = out.size();
        // snprintf also writes a terminating NUL, so room for one more byte is made here and cut
        // off again afterwards.
        out.resize(at + static_cast<std::size_t>(n) + 1);
        std::snprintf(out.data() + at, static_cast<std::size_t>(n) + 1, format.c_str(), argument);
        out.resize(at + static_cast<std::size_t>(n));
        return true;
    };
    if (conversion.back() == 's') {
        const char* text = reinterpret_cast<const char*>(value);
        return print(text ? text : "(null)");
    }
    // Keeps the low 32 bits and reads them as signed, so a stored 0xFFFFFFFF prints as -1 with
    // "d".
    return print(static_cast<int>(static_cast<DWORD>(value)));
}

// Expands escapes and inserts. The arguments are fetched first, in the order of
// their numbers, because a va_list can only be read front to back.
bool Expand(const char* text, DWORD flags, va_list* arguments, std::string& out) {
    // Insert numbers stop at 99, so they index this directly; slot 0 stays unused.
    std::vector<Insert> inserts(100);
    int highest = 0;
    for (const char* p = text; *p;) {
        if (*p++ != '%') {
            continue;
        }
        int n = 0;
        if (!ReadInsertNumber(p, n)) {
            // Steps over the escaped character so that it cannot start another escape: in "%%1"
            // the second '%' is skipped and the 1 is plain text, not an insert.
            if (*p) {
                ++p;
            }
            continue;
        }
        std::string conversion;
        if (!ReadConversion(p, conversion)) {
            return false;
        }
        // The first appearance of a number decides how its argument is fetched from a va_list;
        // later ones change only how they are printed.
        if (!inserts[n].seen) {
            inserts[n].conversion = conversion;
            inserts[n].seen = true;
        }
        highest = std::max(highest, n);
    }
    if (highest > 0 && !arguments) {
        return false;
    }
    std::vector<DWORD_PTR> values(highest + 1);
    if (highest > 0) {
        if (flags & FORMAT_MESSAGE_ARGUMENT_ARRAY) {
            const DWORD_PTR* array = reinterpret_cast<const DWORD_PTR*>(arguments);
            for (int i = 1; i <= highest; ++i) {
                values[i] = array[i - 1];
            }
        } else {
            va_list args;
            va_copy(args, *arguments);
            for (int i = 1; i <= highest; ++i) {
                // A number the text never mentions still occupies its place and is read as a
                // string pointer, the default conversion: with only "%2" present, argument 1 is
                // fetched that way first.
                if (inserts[i].conversion.back() == 's') {
                    values[i] = reinterpret_cast<DWORD_PTR>(va_arg(args, const char*));
                } else {
                    values[i] = static_cast<DWORD>(va_arg(args, int));
                }
            }
            va_end(args);
        }
    }
    for (const char* p = text; *p;) {
        if (*p != '%') {
            out += *p++;
            continue;
        }
        ++p;
        int n = 0;
        if (ReadInsertNumber(p, n)) {
            std::string conversion;
            // The result needs no check, since the first pass has already accepted this same
            // conversion.
            ReadConversion(p, conversion);
            if (!AppendInsert(conversion, values[n], out)) {
                return false;
            }
            continue;
        }
        // Escapes that are not inserts. A lone '%' at the end is kept, "%0" ends the message at
        // once without a line break, and an unlisted character stands for itself, so "%%" gives
        // "%".
        switch (*p) {
        case '\0':
            out += '%';
            return true;
        case '0':
            return true;
        case 'n':
            out += "\r\n";
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'b':
            out += ' ';
            break;
        default:
            out += *p;
            break;
        }
        ++p;
    }
    return true;
}

// Only the primary language counts, so any English sublanguage passes, as does 0, which is
// neutral.
bool SystemLanguageKnown(DWORD language) {
    const WORD primary = PRIMARYLANGID(language);
    return primary == LANG_NEUTRAL || primary == LANG_ENGLISH;
}

DWORD Fail(DWORD error) {
    SetLastError(error);
    return 0;
}

} // namespace

DWORD FormatMessageA(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId,
                     LPSTR lpBuffer, DWORD nSize, va_list* Arguments) try {
    const bool allocate = (dwFlags & FORMAT_MESSAGE_ALLOCATE_BUFFER) != 0;
    // Clears the caller's pointer first, so that a later failure leaves null there and not a stale
    // address.
    if (allocate && lpBuffer) {
        *reinterpret_cast<LPSTR*>(lpBuffer) = nullptr;
    }
    if (!lpBuffer) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    const char* text = nullptr;
    bool literal = (dwFlags & FORMAT_MESSAGE_IGNORE_INSERTS) != 0;
    // The sources are tried in a fixed order: when several flags are set, a string wins over the
    // system's texts, and those over a module.
    if (dwFlags & FORMAT_MESSAGE_FROM_STRING) {
        text = static_cast<const char*>(lpSource);
        if (!text) {
            return Fail(ERROR_INVALID_PARAMETER);
        }
    } else if (dwFlags & FORMAT_MESSAGE_FROM_SYSTEM) {
        if (!SystemLanguageKnown(dwLanguageId)) {
            return Fail(ERROR_RESOURCE_LANG_NOT_FOUND);
        }
        // The store's own reason is a file name and a sentence: a '%' in it
        // is the name's, never an insert.
        if (const char* detail = KErrorDetail(dwMessageId)) {
            text = detail;
            literal = true;
        } else {
            text = KSystemMessageText(dwMessageId);
        }
        if (!text) {
            return Fail(ERROR_MR_MID_NOT_FOUND);
        }
    } else if (dwFlags & FORMAT_MESSAGE_FROM_HMODULE) {
        return Fail(ERROR_RESOURCE_TYPE_NOT_FOUND); // modules carry no message tables
    } else {
        return Fail(ERROR_INVALID_PARAMETER);
    }

    std::string message;
    if (literal) {
        message = text;
    } else if (!Expand(text, dwFlags, Arguments, message)) {
        return Fail(ERROR_INVALID_PARAMETER);
    }

    const std::size_t needed = message.size() + 1;
    char* target = lpBuffer;
    if (allocate) {
        // In this mode nSize is a minimum size: a 10-character message with nSize 64 gets 64
        // bytes, with nSize 0 it gets 11.
        target = static_cast<char*>(LocalAlloc(LMEM_FIXED, std::max<std::size_t>(needed, nSize)));
        if (!target) {
            return Fail(ERROR_NOT_ENOUGH_MEMORY);
        }
        *reinterpret_cast<LPSTR*>(lpBuffer) = target;
    } else if (nSize < needed) {
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    std::memcpy(target, message.c_str(), needed);
    // The count leaves out the terminating NUL, although the size check and the copy include it.
    return static_cast<DWORD>(message.size());
} catch (...) {
    // Only the composed text's memory can run short; no exception leaves the call.
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
}

HLOCAL LocalAlloc(UINT uFlags, SIZE_T uBytes) {
    // A zero-byte request still gets a block of its own, so it can be freed.
    void* block = (uFlags & LMEM_ZEROINIT) ? std::calloc(uBytes ? uBytes : 1, 1)
                                           : std::malloc(uBytes ? uBytes : 1);
    if (!block) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    LocalHeap& heap = Heap();
    std::lock_guard<std::mutex> guard(heap.lock);
    heap.blocks.insert(block);
    return block;
}

HLOCAL LocalFree(HLOCAL hMem) {
    if (!hMem) {
        return nullptr;
    }
    LocalHeap& heap = Heap();
    {
        std::lock_guard<std::mutex> guard(heap.lock);
        // The address leaves the set before the memory is freed. In the other order another
        // thread's LocalAlloc could be given the same address in between, and its new entry would
        // be erased here. A second free of the same handle finds nothing and gets the handle back.
        if (heap.blocks.erase(hMem) == 0) {
            SetLastError(ERROR_INVALID_HANDLE);
            return hMem;
        }
    }
    std::free(hMem);
    return nullptr;
}

LPVOID LocalLock(HLOCAL hMem) {
    LocalHeap& heap = Heap();
    std::lock_guard<std::mutex> guard(heap.lock);
    if (!hMem || !heap.blocks.count(hMem)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Blocks do not move, so the handle is itself the address and no lock count is kept.
    return hMem;
}

BOOL LocalUnlock(HLOCAL hMem) {
    // Fixed memory is never locked, so unlocking reports "not locked".
    SetLastError(hMem ? ERROR_SUCCESS : ERROR_INVALID_HANDLE);
    return FALSE;
}

int MulDiv(int nNumber, int nNumerator, int nDenominator) {
    if (nDenominator == 0) {
        return -1;
    }
    // Two 32-bit factors cannot overflow 64 bits, so only the final quotient needs a range check.
    const std::int64_t product = std::int64_t{nNumber} * nNumerator;
    std::int64_t quotient = product / nDenominator;
    const std::int64_t remainder = product % nDenominator;
    const std::int64_t absRemainder = remainder < 0 ? -remainder : remainder;
    const std::int64_t absDenominator =
        nDenominator < 0 ? -std::int64_t{nDenominator} : std::int64_t{nDenominator};
    // Rounds to nearest, halves away from zero: 5 * 1 / 2 has quotient 2 and remainder 1, and 2 *
    // 1 >= 2 makes it 3. The direction comes from the operands' signs because a quotient of 0 has
    // none: -1 * 1 / 2 gives -1.
    if (2 * absRemainder >= absDenominator) {
        quotient += ((product < 0) != (nDenominator < 0)) ? -1 : 1;
    }
    // -1 also reports overflow, so a caller cannot tell it from a true result of -1.
    if (quotient > INT32_MAX || quotient < INT32_MIN) {
        return -1;
    }
    return static_cast<int>(quotient);
}

int lstrlenA(LPCSTR lpString) {
    return lpString ? static_cast<int>(std::strlen(lpString)) : 0;
}

LPSTR lstrcpynA(LPSTR lpString1, LPCSTR lpString2, int iMaxLength) {
    if (!lpString1 || iMaxLength <= 0) {
        return lpString1;
    }
    int i = 0;
    if (lpString2) {
        // iMaxLength includes the terminator: copying "hello" with 4 stores "hel" and a NUL. A
        // null source leaves an empty string.
        for (; i < iMaxLength - 1 && lpString2[i]; ++i) {
            lpString1[i] = lpString2[i];
        }
    }
    lpString1[i] = '\0';
    return lpString1;
}

HMODULE GetModuleHandleA(LPCSTR lpModuleName) {
    // Lookup by name is not offered: any non-null name fails, and only null reaches the program's
    // own module.
    if (lpModuleName) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    HMODULE module = kres::ProgramModule();
    if (!module) {
        SetLastError(ERROR_MOD_NOT_FOUND);
    }
    return module;
}

LANGID GetThreadUILanguage() {
    return t_uiLanguage;
}

LANGID SetThreadUILanguage(LANGID LangId) {
    // 0 restores the default, and the return value is the language now in force, not the previous
    // one.
    t_uiLanguage = LangId ? LangId : MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT);
    return t_uiLanguage;
}

DWORD GetVersion() {
    return KFaults().version;
}
