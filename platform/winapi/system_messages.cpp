/*
 * Gives the text for an error code from two places: a constant table shared by all threads, and
 * one slot per thread for a more precise sentence. KSetErrorDetail fills or clears the slot, and
 * KErrorDetail hands it back only for the code it was stored under, so a detail left from an
 * earlier, different error is not told for a new one.
 */
#include "platform/winapi/internal/system_messages.h"

#include "platform/winapi/error.h"

namespace {

// ERROR_SUCCESS as the code marks the slot as empty.
struct KDetail {
    DWORD code = ERROR_SUCCESS;
    std::string text;
};

// Each thread has its own, so no lock is needed, and a detail set on one thread is not seen on
// another.
thread_local KDetail t_detail;

struct Text {
    DWORD code;
    const char* text;
};

// Searched from the top, first match wins: the order is free, but a second entry for a code would
// never be found. Each text ends in CR LF, and marks such as %1 are handed out unfilled.
constexpr Text kTexts[] = {
    {ERROR_SUCCESS, "The operation completed successfully.\r\n"},
    {ERROR_INVALID_FUNCTION, "Incorrect function.\r\n"},
    {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified.\r\n"},
    {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified.\r\n"},
    {ERROR_ACCESS_DENIED, "Access is denied.\r\n"},
    {ERROR_INVALID_HANDLE, "The handle is invalid.\r\n"},
    {ERROR_NOT_ENOUGH_MEMORY, "Not enough storage is available to process this command.\r\n"},
    {ERROR_OUTOFMEMORY, "Not enough storage is available to complete this operation.\r\n"},
    {ERROR_WRITE_FAULT, "The system cannot write to the specified device.\r\n"},
    {ERROR_READ_FAULT, "The system cannot read from the specified device.\r\n"},
    {ERROR_NOT_SUPPORTED, "The request is not supported.\r\n"},
    {ERROR_INVALID_PARAMETER, "The parameter is incorrect.\r\n"},
    {ERROR_DISK_FULL, "There is not enough space on the disk.\r\n"},
    {ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small.\r\n"},
    {ERROR_MOD_NOT_FOUND, "The specified module could not be found.\r\n"},
    {ERROR_BAD_EXE_FORMAT, "The file is not a program this system can run.\r\n"},
    {ERROR_MORE_DATA, "More data is available.\r\n"},
    {ERROR_NO_MORE_ITEMS, "No more data is available.\r\n"},
    {ERROR_DIRECTORY, "The directory name is invalid.\r\n"},
    {ERROR_MR_MID_NOT_FOUND,
     "The system cannot find message text for message number 0x%1 in the message file for "
     "%2.\r\n"},
    {ERROR_KEY_DELETED, "Illegal operation attempted on a registry key that has been marked for "
                        "deletion.\r\n"},
    {ERROR_NO_ASSOCIATION,
     "No application is associated with the specified file for this operation.\r\n"},
    {ERROR_DDE_FAIL, "An error occurred in sending the command to the application.\r\n"},
    {ERROR_CANCELLED, "The operation was canceled by the user.\r\n"},
    {ERROR_INVALID_WINDOW_HANDLE, "Invalid window handle.\r\n"},
    {ERROR_INVALID_MENU_HANDLE, "Invalid menu handle.\r\n"},
    {ERROR_INVALID_CURSOR_HANDLE, "Invalid cursor handle.\r\n"},
    {ERROR_CANNOT_FIND_WND_CLASS, "Cannot find window class.\r\n"},
    {ERROR_CLASS_ALREADY_EXISTS, "Class already exists.\r\n"},
    {ERROR_INVALID_INDEX, "Invalid index.\r\n"},
    {ERROR_INVALID_ICON_HANDLE, "Invalid icon handle.\r\n"},
    {ERROR_NO_SYSTEM_RESOURCES,
     "Insufficient system resources exist to complete the requested service.\r\n"},
    {ERROR_MENU_ITEM_NOT_FOUND, "A menu item was not found.\r\n"},
    {ERROR_INVALID_COMMAND_LINE, "The command line is not valid: a quote is left open.\r\n"},
    {ERROR_TIMEOUT, "This operation returned because the timeout period expired.\r\n"},
    {ERROR_RESOURCE_DATA_NOT_FOUND,
     "The specified image file did not contain a resource section.\r\n"},
    {ERROR_RESOURCE_TYPE_NOT_FOUND,
     "The specified resource type cannot be found in the image file.\r\n"},
    {ERROR_RESOURCE_NAME_NOT_FOUND,
     "The specified resource name cannot be found in the image file.\r\n"},
    {ERROR_RESOURCE_LANG_NOT_FOUND,
     "The specified resource language ID cannot be found in the image file.\r\n"},
};

} // namespace

// The text has static storage and must not be freed; nullptr means the code has no entry.
const char* KSystemMessageText(DWORD code) {
    for (const Text& t : kTexts) {
        if (t.code == code) {
            return t.text;
        }
    }
    return nullptr;
}

// A new detail replaces the last one, whatever its code. ERROR_SUCCESS or an empty text clears the
// slot, which also keeps back() below off an empty string.
void KSetErrorDetail(DWORD code, const std::string& text) {
    if (code == ERROR_SUCCESS || text.empty()) {
        t_detail = KDetail();
        return;
    }
    // Said as the system says its texts: a sentence, then CR LF.
    std::string sentence = text;
    // "No such key" is stored as "No such key." and CR LF; a text that already ends in a full stop
    // gets no second one.
    if (sentence.back() != '.') {
        sentence += '.';
    }
    t_detail = KDetail{code, sentence + "\r\n"};
}

const char* KErrorDetail(DWORD code) {
    // Without the first test, asking an empty slot for ERROR_SUCCESS would match and give an empty
    // text instead of nullptr.
    if (t_detail.code == ERROR_SUCCESS || t_detail.code != code) {
        return nullptr;
    }
    // Points into this thread's slot: good until the thread next calls KSetErrorDetail or ends, so
    // copy it to keep it longer.
    return t_detail.text.c_str();
}
