/*
 * Asks xprop once, inside the session, about a window's properties and looks for five expected
 * lines in the printed text, gathering a phrase for each one missing.
 */
#include "window_hints.h"

#include <vector>

std::string NotAKestroDialog(const XSession& session, const std::string& window) {
    const std::string hints =
        session
            .SessionShell("xprop -id " + window +
                          " WM_TRANSIENT_FOR WM_CLASS _NET_WM_WINDOW_TYPE _NET_WM_ICON")
            .out;
    // Each line is sought as an exact substring, down to the two blanks after WM_TRANSIENT_FOR:.
    // If xprop prints nothing, all five faults are reported.
    const struct {
        const char* line;
        const char* fault;
    } wanted[] = {
        {"WM_TRANSIENT_FOR:  not found.", "it stands over a window"},
        {"WM_CLASS(STRING) = \"kestro\", \"Kestro\"", "not of the program's class"},
        {"_NET_WM_WINDOW_TYPE(ATOM) = _NET_WM_WINDOW_TYPE_DIALOG", "no dialog"},
        {"Icon (16 x 16):", "no icon of 16 pixels"},
        {"Icon (32 x 32):", "no icon of 32 pixels"},
    };
    std::string faults;
    for (const auto& w : wanted) {
        if (hints.find(w.line) == std::string::npos) {
            faults += std::string(w.fault) + "; ";
        }
    }
    if (faults.empty()) {
        return {};
    }
    // The icons' pictures are many lines of their own: up to the first.
    return faults + "xprop says:\n" + hints.substr(0, hints.find("Icon ("));
}
