#include "platform/desktop/qt/qt_menu.h"

#include "platform/desktop/qt/qt_images.h"

#include <QAction>

namespace {

void Present(QAction& action, const KMenuEntryView& entry) {
    action.setEnabled(entry.enabled);
    // The entry's own picture stands where the check mark would; without
    // one, a checked entry shows the style's mark.
    const HBITMAP picture = entry.checked ? entry.bmpChecked : entry.bmpUnchecked;
    if (picture) {
        action.setIcon(KQtBitmapIcon(picture));
        action.setIconVisibleInMenu(true);
    } else if (entry.checked) {
        action.setCheckable(true);
        action.setChecked(true);
    }
    if (entry.isDefault) {
        QFont bold = action.font();
        bold.setBold(true);
        action.setFont(bold);
    }
}

} // namespace

void KQtFillMenu(QMenu& menu, const std::vector<KMenuEntryView>& entries) {
    for (const KMenuEntryView& entry : entries) {
        // Texts are the program's bytes, UTF-8; '&' marks a mnemonic and
        // "&&" a plain '&' in Qt as on the platform, and a tab sets off the
        // shortcut text.
        const QString text = QString::fromUtf8(entry.text);
        switch (entry.kind) {
        case KMenuEntryView::Kind::kSeparator:
            menu.addSeparator();
            break;
        case KMenuEntryView::Kind::kPopup: {
            QMenu* sub = menu.addMenu(text);
            Present(*sub->menuAction(), entry);
            KQtFillMenu(*sub, entry.children);
            break;
        }
        case KMenuEntryView::Kind::kString: {
            QAction* action = menu.addAction(text);
            action->setData(QVariant::fromValue<uint>(entry.id));
            Present(*action, entry);
            break;
        }
        }
    }
}

UINT KQtCommandOf(const QAction* action) {
    if (!action || action->menu() || !action->data().isValid()) {
        return 0;
    }
    return action->data().value<uint>();
}
