// One dialog of the platform as a Qt window: its controls at their
// dialog-unit rectangles, converted with the metrics of the dialog's font.
// The platform's model stays the truth: what a person does goes to it as
// KInputDialog (keys, typing, focus, presses), and its changes come back
// through the setters. Enter and Escape go to the platform too, which knows
// the default button and what Cancel does; the window never closes itself.
#pragma once

#include "platform/desktop/desktop.h"

#include <QDialog>
#include <QObject>
#include <QPointer>

#include <memory>
#include <string>
#include <vector>

class KQtDialog final : public QObject {
public:
    KQtDialog(const KDialogView& view, QWidget* parent);
    ~KQtDialog() override;
    KQtDialog(const KQtDialog&) = delete;
    KQtDialog& operator=(const KQtDialog&) = delete;

    HWND Hwnd() const { return m_hwnd; }
    QDialog* Window() const { return m_window.get(); }
    // The widget of the dialog or of one of its controls; nullptr for others.
    QWidget* WidgetOf(HWND hwnd) const;

    // The platform's model changed. False when `hwnd` is none of this dialog's.
    bool SetText(HWND hwnd, const std::string& text);
    bool SetFocusTo(HWND hwnd);
    // The control is destroyed: its widget leaves the dialog.
    void Forget(HWND control);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Kind { kButton, kGroup, kEdit, kStatic, kIcon };
    struct Control {
        HWND hwnd;
        int id = 0;
        Kind kind = Kind::kStatic;
        bool ampersandMarks = true;
        QPointer<QWidget> widget;
        // While typing travels to the platform, its echoes of the text are
        // not put back into the widget (they would move the caret); once the
        // platform has taken the input, the widget shows what it holds.
        bool echoing = false;
        std::string modelText;
    };

    QWidget* MakeControl(Control& control, const KControlView& view, const QFont& font);
    void Typed(Control& control, const QString& text);
    void Reconcile(HWND hwnd);
    void ShowText(Control& control);
    Control* Find(HWND hwnd);
    const Control* Find(HWND hwnd) const;
    Control* FindWidget(const QObject* widget);

    HWND m_hwnd;
    std::unique_ptr<QDialog> m_window;
    std::vector<Control> m_controls;
    bool m_applyingModel = false;
};
