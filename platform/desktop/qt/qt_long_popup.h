// A popup for a menu level too long to be a QMenu: a list that makes and
// draws only the rows in sight, in a popup window placed as QMenu::popup
// places a menu, and that answers the mouse and the keys as a menu does.
// Hover highlights; a release on an enabled entry chooses it; Up, Down,
// Home, End, PageUp and PageDown pass over separators and disabled
// entries; Return, Enter and Space choose; a mnemonic key moves to its
// entry, and chooses it when no other entry has it; Right, Return or a
// click opens a submenu (a QMenu, or again a long popup, by its own
// length), Left and Escape close it; Escape or a press outside every popup
// of the chain dismisses it. Accessibility sees a list whose rows are named
// by the entries' texts, and the focus on the current row.
#pragma once

#include "platform/desktop/desktop.h"

#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

class KQtMenuItemDelegate;
class KQtMenuLevel;
class KQtMenuModel;

class KQtLongPopup final : public QListView {
public:
    enum class Opened { kByMouse, kByKey }; // by key, a submenu opens on its first entry

    // Reads `entries` in place: they must stay as they are until the popup
    // hides or goes, whichever comes first.
    explicit KQtLongPopup(const std::vector<KMenuEntryView>& entries);
    ~KQtLongPopup() override;
    KQtLongPopup(const KQtLongPopup&) = delete;
    KQtLongPopup& operator=(const KQtLongPopup&) = delete;

    // Called once, with the command of the entry chosen here or in any of
    // its submenus, before the popups close.
    void OnChosen(std::function<void(UINT)> chosen) { m_onChosen = std::move(chosen); }
    // Called whenever this popup hides: after a choice, when dismissed, when
    // taken away.
    void OnHidden(std::function<void()> hidden) { m_onHidden = std::move(hidden); }
    // Shown with its corner at `at`, as QMenu::popup(at) shows a menu.
    void PopupAt(QPoint at);

    // Makes `placeholder`, an empty submenu of a QMenu, open a long popup of
    // `entries` where it would have stood. A choice there is `placeholder`'s
    // triggered(), with an action whose command is that of the entry, and
    // closes its menus; Left and Escape go back to the menu.
    static void StandIn(QMenu& placeholder, const std::vector<KMenuEntryView>& entries);

    // The row a person is on; -1 for none.
    int CurrentRow() const { return m_current; }
    // The submenu open over this popup, if one is.
    QWidget* Submenu() const { return m_sub.data(); }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    KQtLongPopup(const KQtMenuLevel& level, KQtLongPopup* parent);
    KQtLongPopup(std::shared_ptr<const KQtMenuLevel> level, QMenu& from);
    static void OpenInsteadOf(QMenu& placeholder, std::shared_ptr<const KQtMenuLevel> level);
    void SetUp();
    QMargins Inset() const;
    QSize SizeWithin(int maxHeight) const;
    // Beside `row` (in global coordinates), the entry it is the submenu of.
    void PopupBeside(const QRect& row, Opened how);
    // Shown at `corner`, moved onto `screen` where it would leave it by its
    // left or top.
    void ShowAt(QPoint corner, QSize size, const QRect& screen);

    int Count() const;
    bool Choosable(int row) const;
    bool IsSubmenu(int row) const;
    int RowAt(QPoint viewportPos) const;
    // The next choosable row from `from` (-1: before the first) going `by`
    // rows at a time, round the ends; -1 when there is none.
    int Step(int from, int by) const;
    // The choosable row nearest `row`, looking first the way of `by`.
    int Nearest(int row, int by) const;
    int RowsInSight() const;
    void SetCurrent(int row);
    void Move(int key);
    bool Mnemonic(QChar key);

    void Activate(int row, Opened how);
    void OpenSubmenu(int row, Opened how);
    QWidget* OpenMenu(const KQtMenuLevel& level, QRect row, Opened how);
    void CloseSubmenu();
    void Choose(UINT command);
    void Dismiss();
    // A press outside the popup on top: the popup of the chain under it
    // takes it, the ones above that one closing; outside them all, the
    // chain is dismissed.
    void PressElsewhere(QPoint global);
    void Hovered(int row);
    void HoverSettled();

    std::shared_ptr<const KQtMenuLevel> m_entries; // the root's; a submenu shows a part of them
    const KQtMenuLevel* m_level = nullptr;
    KQtMenuLevel* m_borrowed = nullptr; // m_entries, while it reads a snapshot it does not own
    KQtLongPopup* m_parent = nullptr;
    QPointer<QMenu> m_from; // the QMenu a root stands in a submenu of
    KQtLongPopup* m_root = this;
    KQtMenuModel* m_model = nullptr;
    KQtMenuItemDelegate* m_delegate = nullptr;
    int m_current = -1;
    QPointer<QWidget> m_sub;
    int m_subRow = -1;
    bool m_pressed = false; // a press began in this popup: only then does a release choose
    QTimer m_hover;         // a submenu opens and closes after the pointer rests
    std::function<void(UINT)> m_onChosen;
    std::function<void()> m_onHidden;
};
