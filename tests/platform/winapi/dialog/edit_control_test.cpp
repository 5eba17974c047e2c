/*
 * Checks an edit control by sending it window messages and comparing the text it ends with and the
 * WM_COMMAND notifications its dialog receives. In most tests the fixture creates the dialog,
 * NoteProc turns notifications into words in the notes vector, and a table of cases sets style,
 * text and selection before typing. Setting the text notifies as well, so a test that compares
 * notes clears them after its setup. One test uses a different dialog procedure, which destroys
 * the control in the middle of a notification.
 */
#include "dialog_fixture.h"
#include "platform/winapi/internal/edit_control.h"

#include <string>
#include <vector>

using namespace dlgtest;

namespace {

// A dialog procedure gets no fixture pointer, so the running test's vector is reached through this
// global. It is null outside a test, and NoteProc then records nothing.
std::vector<std::string>* g_notes = nullptr;

// For a control's WM_COMMAND the low word of wParam is the control's id and the high word the
// notification code. The result is TRUE for WM_INITDIALOG alone, which leaves the initial focus to
// the dialog manager.
INT_PTR CALLBACK NoteProc(HWND, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_COMMAND && g_notes && LOWORD(wParam) == kPath) {
        switch (HIWORD(wParam)) {
        case EN_CHANGE:
            g_notes->push_back("change");
            break;
        case EN_MAXTEXT:
            g_notes->push_back("maxtext");
            break;
        default:
            break;
        }
    }
    return message == WM_INITDIALOG;
}

class EditControl : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        // Set before the dialog exists, so notifications sent while it is being created are
        // recorded too.
        g_notes = &notes;
        dialog = CreateDialogParamA(Instance(), MAKEINTRESOURCEA(134), HWND(), &NoteProc, 0);
        ASSERT_TRUE(dialog);
        edit = GetDlgItem(dialog, kPath);
    }
    // The vector is a member of the fixture and dies with it; a notification arriving after this
    // point finds null instead of a dangling pointer.
    void TearDown() override { g_notes = nullptr; }

    // Sends one WM_CHAR per byte, as an ANSI window gets multi-byte text. The bytes go through
    // unsigned char because a signed 0xC3 would be sign-extended in wParam.
    void TypeBytes(const std::string& bytes) {
        for (unsigned char c : bytes) {
            SendMessageA(edit, WM_CHAR, c, 1);
        }
    }

    std::vector<std::string> notes;
    HWND dialog;
    HWND edit;
};

TEST_F(EditControl, TypingFollowsTheStyleAndTheSelection) {
    struct Case {
        const char* name;
        DWORD style; // added to the edit's own
        const char* initial;
        // Byte offsets, not characters: the caret after "a\xC3\xA9" is 3. An end of -1 selects to
        // the end of the text.
        int selStart, selEnd;
        std::string typed;
        std::string expected;
    };
    const Case cases[] = {
        {"digits only", ES_NUMBER, "5", 1, 1, "1a2-", "512"},
        {"typing replaces the selection", 0, "C:\\old", 3, 6, "new", "C:\\new"},
        {"select all then type", 0, "C:\\", 0, -1, "x", "x"},
        {"backspace removes a whole character", 0, "a\xC3\xA9", 3, 3, "\b", "a"},
        {"backspace at the start does nothing", 0, "ab", 0, 0, "\b", "ab"},
        {"a character typed byte by byte", 0, "", 0, 0, "\xC3\xA9\xE2\x82\xAC",
         "\xC3\xA9\xE2\x82\xAC"},
        {"a broken sequence is kept as bytes", 0, "", 0, 0, "\xC3z", "\xC3z"},
        {"a digits-only box refuses other characters", ES_NUMBER, "", 0, 0, "\xC3\xA9", ""},
        {"upper case", ES_UPPERCASE, "", 0, 0, "ab1", "AB1"},
        {"read-only refuses all typing", ES_READONLY, "keep", 4, 4, "x\b", "keep"},
        {"control characters are not text", 0, "", 0, 0, "\t\r\x1b", ""},
    };
    // Read once, so that each row adds its style to the original one and not to the row before it.
    const LONG base = GetWindowLongA(edit, GWL_STYLE);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetWindowLongA(edit, GWL_STYLE, base | static_cast<LONG>(c.style));
        SetWindowTextA(edit, c.initial);
        SendMessageA(edit, EM_SETSEL, static_cast<WPARAM>(c.selStart), c.selEnd);
        TypeBytes(c.typed);
        EXPECT_EQ(ItemText(dialog, kPath), c.expected);
    }
}

TEST_F(EditControl, ChangesAreNotifiedAndTheLimitHolds) {
    SetWindowTextA(edit, "");
    // Emptying the box above was itself a change and must not count below.
    notes.clear();
    SendMessageA(edit, EM_LIMITTEXT, 3, 0);
    TypeBytes("abcd");
    EXPECT_EQ(ItemText(dialog, kPath), "abc");
    // The fourth key finds the box full: it gives the limit notice and no change.
    EXPECT_EQ(notes, (std::vector<std::string>{"change", "change", "change", "maxtext"}));
    EXPECT_TRUE(SendMessageA(edit, EM_GETMODIFY, 0, 0));

    // Text set by the program is not held to the limit, and is a change too.
    notes.clear();
    SetWindowTextA(edit, "longer than three");
    EXPECT_EQ(ItemText(dialog, kPath), "longer than three");
    EXPECT_EQ(notes, (std::vector<std::string>{"change"}));
    // Text set by the program clears the modified flag that typing had set.
    EXPECT_FALSE(SendMessageA(edit, EM_GETMODIFY, 0, 0));

    // Start values that match neither expected result, so a call that fills in nothing is noticed.
    // "longer than three" is 17 bytes.
    DWORD from = 9, to = 9;
    SendMessageA(edit, EM_SETSEL, 0, -1);
    SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    EXPECT_EQ(from, 0u);
    EXPECT_EQ(to, 17u);
}

// A desktop whose widget edits the text reports the whole text at each key:
// the box takes it as one change, whatever its length, by typing's rules.
TEST_F(EditControl, AnEditOfTheWholeTextIsOneChangeByTheRulesOfTyping) {
    struct Case {
        const char* name;
        DWORD style; // added to the edit's own
        const char* initial;
        std::string edited;
        std::string expected;
        std::vector<std::string> notes;
    };
    const std::string longText(100000, 'k');
    // In the digits row the literal is split before "2", since "\xA92" would be read as a single
    // escape. In the limit row the text is 4 bytes and the limit 3, which falls inside the last
    // character, so both its bytes go and "ab" stays.
    const Case cases[] = {
        {"a long text is one change", 0, "", longText, longText, {"change"}},
        {"a character at the end", 0, "ab", "abc", "abc", {"change"}},
        {"emptied", 0, "abc", "", "", {"change"}},
        {"the same text is no change", 0, "same", "same", "same", {}},
        {"digits only",
         ES_NUMBER,
         "5",
         "5a1\xC3\xA9"
         "2",
         "512",
         {"change"}},
        {"upper case", ES_UPPERCASE, "", "ab1", "AB1", {"change"}},
        {"control characters are not text", 0, "", "a\tb\r", "ab", {"change"}},
        {"read-only keeps its text", ES_READONLY, "keep", "lost", "keep", {}},
        {"the limit cuts it, never inside a character",
         0,
         "",
         "ab\xC3\xA9",
         "ab",
         {"change", "maxtext"}},
    };
    const LONG base = GetWindowLongA(edit, GWL_STYLE);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetWindowLongA(edit, GWL_STYLE, base | static_cast<LONG>(c.style));
        // The row is picked by the start of its name, so renaming it would drop the limit of 3.
        // The other rows send 0, which undoes an earlier limit and lets the 100000 bytes in.
        SendMessageA(edit, EM_LIMITTEXT, std::string(c.name).starts_with("the limit") ? 3 : 0, 0);
        SetWindowTextA(edit, c.initial);
        notes.clear();
        EXPECT_TRUE(SendMessageA(edit, KEM_EDITED, 0, reinterpret_cast<LPARAM>(c.edited.c_str())));
        // One byte more for the terminator; the resize then cuts the string to the count of bytes
        // copied, which leaves the terminator out.
        std::string text(static_cast<std::size_t>(GetWindowTextLengthA(edit)) + 1, '\0');
        text.resize(static_cast<std::size_t>(
            GetWindowTextA(edit, text.data(), static_cast<int>(text.size()))));
        // Compared as a bool, so that a failure prints 40 bytes and not the whole long text.
        EXPECT_TRUE(text == c.expected) << text.substr(0, 40);
        EXPECT_EQ(notes, c.notes);
    }
    // Typing goes on from the end of the edited text, and the edit is the person's.
    SetWindowLongA(edit, GWL_STYLE, base);
    SendMessageA(edit, EM_LIMITTEXT, 0, 0);
    SendMessageA(edit, KEM_EDITED, 0, reinterpret_cast<LPARAM>("ab"));
    TypeBytes("c");
    EXPECT_EQ(ItemText(dialog, kPath), "abc");
    EXPECT_TRUE(SendMessageA(edit, EM_GETMODIFY, 0, 0));
}

} // namespace

namespace {

// The lParam of WM_COMMAND carries the handle of the notifying control, so the control is
// destroyed while it is still handling the key that caused the change.
INT_PTR CALLBACK DestroyOnChangeProc(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND && HIWORD(wParam) == EN_CHANGE) {
        DestroyWindow(HWND::FromValue(static_cast<std::uint32_t>(lParam)));
    }
    return message == WM_INITDIALOG;
}

// One byte can complete two characters (a stray lead byte, then the byte
// itself); the second must not reach a control that the first one's change
// notification destroyed.
TEST_F(DialogTest, AnEditDestroyedByItsChangeNotificationTakesNoMoreTyping) {
    HWND dialog =
        CreateDialogParamA(Instance(), MAKEINTRESOURCEA(134), HWND(), &DestroyOnChangeProc, 0);
    ASSERT_TRUE(dialog);
    HWND edit = GetDlgItem(dialog, kPath);
    SendMessageA(edit, WM_CHAR, 0xC3, 1);
    SendMessageA(edit, WM_CHAR, 'z', 1);
    EXPECT_FALSE(IsWindow(edit));
    EXPECT_TRUE(IsWindow(dialog));
}

// Text stored past the edit control (the default handling, called by a
// subclass) can leave the selection beyond its end; editing still works.
TEST_F(EditControl, EditingAfterTheTextShrankBehindTheControlsBack) {
    // The caret is put at 40, then the text becomes 20 bytes long. Typing must act as if the caret
    // stood at 20: "x" is appended, and a backspace leaves 19 bytes.
    const std::string longer(40, 'a');
    const std::string shorter(20, 'b');
    struct Case {
        std::string typed;
        std::string expected;
    };
    const Case cases[] = {
        {"x", shorter + "x"},
        {"\b", shorter.substr(1)},
    };
    for (const Case& c : cases) {
        SetWindowTextA(edit, longer.c_str());
        SendMessageA(edit, EM_SETSEL, 40, 40);
        DefWindowProcA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(shorter.c_str()));
        TypeBytes(c.typed);
        EXPECT_EQ(ItemText(dialog, kPath), c.expected) << c.typed;
    }
}

} // namespace
