#include "platform/desktop/qt/qt_dialog.h"

#include "platform/desktop/qt/qt_accessible_names.h"
#include "platform/desktop/qt/qt_images.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QTimer>

#include "platform/desktop/desktop_input.h"

#include <algorithm>

namespace {

// Dialog units: a quarter of the font's average character width across, an
// eighth of its height down.
struct BaseUnits {
    int x = 0;
    int y = 0;
};

BaseUnits BaseUnitsOf(const QFont& font) {
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return BaseUnits{(width / 26 + 1) / 2, metrics.height()};
}

int Scale(LONG units, int base, int per) {
    return static_cast<int>((static_cast<long long>(units) * base + per / 2) / per);
}

QRect PixelsOf(const RECT& r, BaseUnits base) {
    return QRect(Scale(r.left, base.x, 4), Scale(r.top, base.y, 8),
                 Scale(r.right - r.left, base.x, 4), Scale(r.bottom - r.top, base.y, 8));
}

// A text shows '&' marks as the platform does: "&&" is one '&', a single
// '&' underlines the next letter (Qt only draws that with a buddy, so it is
// left out); without marks the text shows as it is.
QString StaticText(const std::string& text, bool ampersandMarks) {
    const QString all = QString::fromUtf8(text);
    if (!ampersandMarks) {
        return all;
    }
    QString out;
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (all[i] == QLatin1Char('&') && i + 1 < all.size()) {
            ++i;
        }
        out += all[i];
    }
    return out;
}

KDialogInput Input(KDialogInput::Kind kind, int id) {
    KDialogInput in;
    in.kind = kind;
    in.id = id;
    return in;
}

Qt::Alignment AlignmentOf(KTextAlign align) {
    switch (align) {
    case KTextAlign::kCenter:
        return Qt::AlignHCenter;
    case KTextAlign::kRight:
        return Qt::AlignRight;
    case KTextAlign::kLeft:
        break;
    }
    return Qt::AlignLeft;
}

KDialogInput Key(UINT key) {
    KDialogInput in;
    in.kind = KDialogInput::Kind::kKey;
    in.key = key;
    return in;
}

} // namespace

KQtDialog::KQtDialog(const KDialogView& view, QWidget* parent)
    : m_hwnd(view.hwnd), m_window(std::make_unique<QDialog>(parent)) {
    QFont font = QApplication::font();
    if (view.fontSize > 0) {
        // The template's face is rarely on this desktop; its size decides
        // the layout, and the desktop's own face draws it.
        font.setPointSize(view.fontSize);
    }
    m_window->setFont(font);
    m_window->setWindowTitle(QString::fromUtf8(view.caption));
    // Only the buttons the dialog asks for: left to itself, a window manager
    // offers to minimise and maximise any dialog.
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    flags.setFlag(Qt::WindowMinimizeButtonHint, view.minimizeBox);
    flags.setFlag(Qt::WindowMaximizeButtonHint, view.maximizeBox);
    m_window->setWindowFlags(flags);
    const BaseUnits base = BaseUnitsOf(font);
    const QRect frame = PixelsOf(view.rect, base);
    m_window->setFixedSize(frame.size());
    m_window->installEventFilter(this);

    m_controls.reserve(view.controls.size());
    std::vector<QWidget*> groups;
    for (const KControlView& c : view.controls) {
        Control control;
        control.hwnd = c.hwnd;
        control.id = c.id;
        control.ampersandMarks = c.ampersandMarks;
        control.modelText = c.text;
        m_controls.push_back(std::move(control));
        QWidget* widget = MakeControl(m_controls.back(), c, font);
        widget->setGeometry(PixelsOf(c.rect, base));
        widget->setEnabled(c.enabled);
        widget->setVisible(c.visible);
        widget->installEventFilter(this);
        m_controls.back().widget = widget;
        if (m_controls.back().kind == Kind::kGroup) {
            groups.push_back(widget);
        }
    }
    KQtNameControlsByLabels(*m_window);
    // A group box frames the controls inside it and must not cover them.
    for (QWidget* g : groups) {
        g->lower();
    }

    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (m_applyingModel) {
            return;
        }
        if (const Control* c = FindWidget(now)) {
            KInputDialog(m_hwnd, Input(KDialogInput::Kind::kFocus, c->id));
        }
    });

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        m_window->move(screen->availableGeometry().center() - m_window->rect().center());
    }
}

KQtDialog::~KQtDialog() = default;

QWidget* KQtDialog::MakeControl(Control& control, const KControlView& view, const QFont& font) {
    QWidget* parent = m_window.get();
    const QString text = QString::fromUtf8(view.text);
    switch (view.kind) {
    case KControlKind::kGroupBox:
        control.kind = Kind::kGroup;
        return new QGroupBox(StaticText(view.text, view.ampersandMarks), parent);
    case KControlKind::kPushButton:
    case KControlKind::kDefaultPushButton:
    case KControlKind::kCheckBox:
    case KControlKind::kRadioButton: {
        // A check box or a radio button is pressed as a button is: its
        // check state stays with the platform.
        control.kind = Kind::kButton;
        auto* button = new QPushButton(text, parent);
        // Enter belongs to the platform, which presses its default button;
        // the mark only shows which one that is.
        button->setAutoDefault(false);
        button->setDefault(view.kind == KControlKind::kDefaultPushButton);
        const int id = view.id;
        connect(button, &QPushButton::clicked, this,
                [this, id] { KInputDialog(m_hwnd, Input(KDialogInput::Kind::kPress, id)); });
        return button;
    }
    case KControlKind::kEdit: {
        control.kind = Kind::kEdit;
        auto* edit = new QLineEdit(text, parent);
        if (view.numbersOnly) {
            edit->setValidator(new QRegularExpressionValidator(
                QRegularExpression(QStringLiteral("[0-9]*")), edit));
        }
        if (view.password) {
            edit->setEchoMode(QLineEdit::Password);
        }
        edit->setReadOnly(view.readOnly);
        const HWND hwnd = view.hwnd;
        connect(edit, &QLineEdit::textEdited, this, [this, hwnd](const QString& now) {
            if (Control* c = Find(hwnd)) {
                Typed(*c, now);
            }
        });
        return edit;
    }
    case KControlKind::kPicture: {
        control.kind = Kind::kIcon;
        auto* label = new QLabel(parent);
        const QFontMetrics metrics(font);
        const int side = std::max(32, metrics.height() * 2);
        label->setPixmap(KQtIcon(view.picture).pixmap(side, side));
        return label;
    }
    case KControlKind::kText:
    case KControlKind::kOther:
        break;
    }
    control.kind = Kind::kStatic;
    auto* label = new QLabel(parent);
    label->setText(StaticText(view.text, view.ampersandMarks));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignTop | AlignmentOf(view.align));
    return label;
}

void KQtDialog::Typed(Control& control, const QString& text) {
    KDialogInput in = Input(KDialogInput::Kind::kEdited, control.id);
    in.text = text.toStdString();
    control.echoing = true;
    KInputDialog(m_hwnd, in);
    // The platform takes the input before it waits again, and this runs in
    // that wait.
    const HWND hwnd = control.hwnd;
    QTimer::singleShot(0, this, [this, hwnd] { Reconcile(hwnd); });
}

void KQtDialog::Reconcile(HWND hwnd) {
    if (Control* c = Find(hwnd)) {
        c->echoing = false;
        ShowText(*c);
    }
}

void KQtDialog::ShowText(Control& control) {
    if (!control.widget) {
        return;
    }
    const QString text = QString::fromUtf8(control.modelText);
    switch (control.kind) {
    case Kind::kEdit: {
        auto* edit = static_cast<QLineEdit*>(control.widget.data());
        if (edit->text() != text) {
            edit->setText(text);
        }
        break;
    }
    case Kind::kButton:
        static_cast<QPushButton*>(control.widget.data())->setText(text);
        break;
    case Kind::kGroup:
        static_cast<QGroupBox*>(control.widget.data())
            ->setTitle(StaticText(control.modelText, control.ampersandMarks));
        break;
    case Kind::kStatic:
        static_cast<QLabel*>(control.widget.data())
            ->setText(StaticText(control.modelText, control.ampersandMarks));
        break;
    case Kind::kIcon:
        break;
    }
}

QWidget* KQtDialog::WidgetOf(HWND hwnd) const {
    if (hwnd == m_hwnd) {
        return m_window.get();
    }
    const Control* c = Find(hwnd);
    return c ? c->widget.data() : nullptr;
}

bool KQtDialog::SetText(HWND hwnd, const std::string& text) {
    if (hwnd == m_hwnd) {
        m_window->setWindowTitle(QString::fromUtf8(text));
        return true;
    }
    Control* c = Find(hwnd);
    if (!c) {
        return false;
    }
    c->modelText = text;
    if (!c->echoing) {
        ShowText(*c);
    }
    return true;
}

bool KQtDialog::SetFocusTo(HWND hwnd) {
    Control* c = Find(hwnd);
    if (!c || !c->widget) {
        return hwnd == m_hwnd;
    }
    m_applyingModel = true;
    c->widget->setFocus(Qt::OtherFocusReason);
    m_applyingModel = false;
    return true;
}

void KQtDialog::Forget(HWND control) {
    Control* c = Find(control);
    if (!c) {
        return;
    }
    // Deleted at once: the platform destroys windows from its own loop, never
    // from inside a widget's handler (what a widget hears is only queued).
    // The focus Qt moves away from the widget is no move of the person's.
    m_applyingModel = true;
    delete c->widget.data();
    m_applyingModel = false;
    std::erase_if(m_controls, [&](const Control& other) { return other.hwnd == control; });
}

bool KQtDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Close && watched == m_window.get()) {
        // The window's close button is Escape; the platform decides.
        event->ignore();
        KInputDialog(m_hwnd, Key(KDialogInput::kEscape));
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) {
            return false;
        }
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            KInputDialog(m_hwnd, Key(KDialogInput::kEnter));
            return true;
        case Qt::Key_Escape:
            KInputDialog(m_hwnd, Key(KDialogInput::kEscape));
            return true;
        default:
            return false;
        }
    }
    return false;
}

KQtDialog::Control* KQtDialog::Find(HWND hwnd) {
    for (Control& c : m_controls) {
        if (c.hwnd == hwnd) {
            return &c;
        }
    }
    return nullptr;
}

const KQtDialog::Control* KQtDialog::Find(HWND hwnd) const {
    return const_cast<KQtDialog*>(this)->Find(hwnd);
}

KQtDialog::Control* KQtDialog::FindWidget(const QObject* widget) {
    if (!widget) {
        return nullptr;
    }
    for (Control& c : m_controls) {
        if (c.widget == widget) {
            return &c;
        }
    }
    return nullptr;
}
