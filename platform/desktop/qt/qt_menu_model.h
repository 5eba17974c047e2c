// One level of a popup snapshot as a list model, for the long popup's view.
// It holds no copy of the entries: they belong to the popup that shows them
// and outlive the model. A row is named by its entry's text as a person
// reads it (no mnemonic marks, no shortcut text); separators and disabled
// entries are rows that cannot be chosen.
#pragma once

#include "platform/desktop/desktop.h"

#include <QAbstractListModel>

#include <vector>

class KQtMenuModel final : public QAbstractListModel {
public:
    explicit KQtMenuModel(const std::vector<KMenuEntryView>& entries, QObject* parent = nullptr);

    const KMenuEntryView& Entry(int row) const { return m_entries[static_cast<std::size_t>(row)]; }
    // A row a person can move to and choose: an enabled string or submenu.
    bool Choosable(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    const std::vector<KMenuEntryView>& m_entries;
};
