#include "platform/desktop/qt/qt_menu.h"

#include "platform/desktop/qt/qt_images.h"
#include "platform/desktop/qt/qt_long_popup.h"

#include <QAction>

#include <algorithm>
#include <string>
#include <string_view>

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
            if (KQtIsLongLevel(entry.children)) {
                KQtLongPopup::StandIn(*sub, entry.children);
            } else {
                KQtFillMenu(*sub, entry.children);
            }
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

bool KQtIsLongLevel(const std::vector<KMenuEntryView>& entries) {
    return entries.size() >= kQtLongPopupEntries;
}

QString KQtPlainMenuText(std::string_view text) {
    std::string plain;
    plain.reserve(text.size());
    for (std::size_t i = 0; i < text.size() && text[i] != '\t'; ++i) {
        if (text[i] == '&' && i + 1 < text.size()) {
            ++i; // the mark goes, the character after it (a second '&' too) stays
        }
        plain += text[i];
    }
    return QString::fromUtf8(plain);
}

QString KQtShortcutText(std::string_view text) {
    const std::size_t tab = text.find('\t');
    if (tab == std::string_view::npos) {
        return QString();
    }
    const std::string_view shortcut = text.substr(tab + 1);
    return QString::fromUtf8(shortcut.data(), static_cast<qsizetype>(shortcut.size()));
}

QChar KQtMnemonicOf(std::string_view text) {
    // Most texts have no mark at all: only a text with one is decoded.
    for (std::size_t at = text.find('&'); at != std::string_view::npos && at + 1 < text.size();
         at = text.find('&', at + 2)) {
        if (text[at + 1] == '&') {
            continue;
        }
        // Enough bytes for the longest UTF-8 sequence; what follows it is of no use.
        const auto length = static_cast<qsizetype>(std::min<std::size_t>(4, text.size() - at - 1));
        const QChar c = QString::fromUtf8(text.data() + at + 1, length).at(0);
        if (c.isPrint()) {
            return c.toUpper();
        }
        --at; // a mark before an unprintable character counts for nothing; look on after it
    }
    return QChar();
}

UINT KQtCommandOf(const QAction* action) {
    if (!action || action->menu() || !action->data().isValid()) {
        return 0;
    }
    return action->data().value<uint>();
}

void KQtOnMenuChosen(QMenu& menu, QObject* receiver, std::function<void(UINT)> chose) {
    auto triggered = [chose = std::move(chose)](QAction* action) { chose(KQtCommandOf(action)); };
    QObject::connect(&menu, &QMenu::triggered, receiver, triggered);
    for (QMenu* sub : menu.findChildren<QMenu*>()) {
        QObject::connect(sub, &QMenu::triggered, receiver, triggered);
    }
}
