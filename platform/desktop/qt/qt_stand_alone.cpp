#include "platform/desktop/qt/qt_stand_alone.h"

#include <QWidget>

void KQtStandAlone(QWidget& window) {
    if (window.parentWidget() || window.windowType() != Qt::Dialog) {
        return;
    }
    // Qt names the leader for a dialog's kind of window only: a plain
    // window with the same buttons on its frame, told to the window manager
    // as a dialog, is the same dialog without it.
    window.setWindowFlags((window.windowFlags() & ~Qt::WindowType_Mask) | Qt::Window |
                          Qt::CustomizeWindowHint);
    // The window manager is told the kind on the native window, so it is
    // made first.
    window.winId();
    window.setAttribute(Qt::WA_X11NetWmWindowTypeDialog);
}
