/*
 * Writes one line of tab-separated text for each thing the desktop shows, to the file an
 * environment variable names. The reporting functions with texts to format first ask On, so
 * nothing is built when reporting is off; they then assemble the whole line through Escaped and
 * hand it to Write, which adds the line end.
 */
#include "platform/desktop/qt/qt_test_report.h"

#include "platform/desktop/qt/qt_dialog.h"

#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Appends to out rather than replacing it. Escaping the backslash itself keeps a tab
// distinguishable from a text that really holds a backslash followed by a t.
void Escaped(std::string& out, const std::string& text) {
    for (const char c : text) {
        switch (c) {
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            out += c;
        }
    }
}

// Appends the line, opening the file each time so that a reader sees every
// line whole as soon as it is written.
void Write(const std::string& line) {
    const char* path = std::getenv("KESTRO_TEST_REPORT");
    if (!path || !*path) {
        return;
    }
    // A file that cannot be opened loses the line silently, and the program carries on.
    if (std::FILE* file = std::fopen(path, "a")) {
        std::fputs((line + '\n').c_str(), file);
        std::fclose(file);
    }
}

bool On() {
    const char* path = std::getenv("KESTRO_TEST_REPORT");
    return path && *path;
}

// Every entry brings its own leading tab, so the caller adds none. A default Open, a separator and
// a submenu Help holding About become, with TAB for the tab: TAB*Open TAB- TABHelp{ TABAbout TAB},
// without the spaces.
void Entries(std::string& out, const std::vector<KMenuEntryView>& entries) {
    for (const KMenuEntryView& entry : entries) {
        out += '\t';
        if (entry.kind == KMenuEntryView::Kind::kSeparator) {
            out += '-';
            continue;
        }
        if (entry.isDefault) {
            out += '*';
        }
        Escaped(out, entry.text);
        if (entry.kind == KMenuEntryView::Kind::kPopup) {
            out += '{';
            Entries(out, entry.children);
            out += "\t}";
        }
    }
}

} // namespace

void KQtReportIcon(const std::string& tip) {
    if (On()) {
        std::string line = "icon\t";
        Escaped(line, tip);
        Write(line);
    }
}

void KQtReportIconRemoved() {
    // Needs no question to On: the text is fixed, and Write checks for itself.
    Write("icon-removed");
}

void KQtReportPopup(const std::vector<KMenuEntryView>& entries) {
    if (On()) {
        std::string line = "popup";
        Entries(line, entries);
        Write(line);
    }
}

void KQtReportBox(const KMessageBoxRequest& request) {
    if (On()) {
        std::string line = "box\t";
        Escaped(line, request.caption);
        line += '\t';
        Escaped(line, request.text);
        Write(line);
    }
}

void KQtReportBalloon(const KBalloonView& balloon) {
    if (On()) {
        std::string line = "balloon\t";
        Escaped(line, balloon.title);
        line += '\t';
        Escaped(line, balloon.text);
        Write(line);
    }
}

void KQtReportDialog(const KDialogView& view, const KQtDialog& dialog) {
    if (!On()) {
        return;
    }
    std::string line = "dialog\t";
    Escaped(line, view.caption);
    for (const KControlView& control : view.controls) {
        const QWidget* widget = dialog.WidgetOf(control.hwnd);
        // A control for which the dialog has no widget is left out of the line.
        if (!widget) {
            continue;
        }
        const QRect at = widget->geometry();
        // Position and size come from Qt's layout, the text from the view: control 1 at 10,20
        // sized 75 by 23 reads 1@10,20,75,23=OK.
        line += '\t' + std::to_string(control.id) + '@' + std::to_string(at.x()) + ',' +
                std::to_string(at.y()) + ',' + std::to_string(at.width()) + ',' +
                std::to_string(at.height()) + '=';
        Escaped(line, control.text);
    }
    Write(line);
}
