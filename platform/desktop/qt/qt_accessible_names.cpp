#include "platform/desktop/qt/qt_accessible_names.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QWidget>

#include <vector>

namespace {

// A static text that can name a control: a label with words, not a picture.
QLabel* TextLabel(QWidget* widget) {
    auto* label = qobject_cast<QLabel*>(widget);
    return label && !label->text().isEmpty() ? label : nullptr;
}

// Controls that carry their own name (buttons and group boxes show their
// text, labels are the text) need none from a label.
bool NeedsLabel(QWidget* widget) {
    return !qobject_cast<QLabel*>(widget) && !qobject_cast<QAbstractButton*>(widget) &&
           !qobject_cast<QGroupBox*>(widget);
}

// The nearest label whose line overlaps `control`'s and that ends left of it.
QLabel* LabelToTheLeft(const std::vector<QWidget*>& widgets, const QWidget* control) {
    const QRect at = control->geometry();
    QLabel* best = nullptr;
    for (QWidget* widget : widgets) {
        QLabel* label = TextLabel(widget);
        if (!label || label->buddy()) {
            continue;
        }
        const QRect r = label->geometry();
        const bool sameLine = r.top() <= at.bottom() && at.top() <= r.bottom();
        if (sameLine && r.right() < at.left() && (!best || r.right() > best->geometry().right())) {
            best = label;
        }
    }
    return best;
}

} // namespace

void KQtNameControlsByLabels(QWidget& dialog) {
    std::vector<QWidget*> widgets;
    for (QObject* child : dialog.children()) {
        if (auto* widget = qobject_cast<QWidget*>(child); widget && !widget->isWindow()) {
            widgets.push_back(widget);
        }
    }
    for (std::size_t i = 0; i < widgets.size(); ++i) {
        QWidget* control = widgets[i];
        if (!NeedsLabel(control) || !control->accessibleName().isEmpty()) {
            continue;
        }
        QLabel* label = i > 0 ? TextLabel(widgets[i - 1]) : nullptr;
        if (!label || label->buddy()) {
            label = LabelToTheLeft(widgets, control);
        }
        if (!label) {
            continue;
        }
        // A buddy would make a '&' the label shows into a mnemonic mark and
        // hide it; such a label names the control without becoming its buddy.
        if (label->text().contains(QLatin1Char('&'))) {
            control->setAccessibleName(label->text());
        } else {
            label->setBuddy(control);
        }
    }
}
