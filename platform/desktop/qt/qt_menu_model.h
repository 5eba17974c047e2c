// One level of a popup as a list model, for the long popup's view. It makes
// nothing of its own for a row until the row is asked for. A row is named by
// its entry's text as a person reads it (no mnemonic marks, no shortcut
// text); separators and disabled entries are rows that cannot be chosen.
#pragma once

#include <QAbstractListModel>

class KQtMenuLevel;

class KQtMenuModel final : public QAbstractListModel {
public:
    // `level` outlives the model.
    explicit KQtMenuModel(const KQtMenuLevel& level, QObject* parent = nullptr);

    const KQtMenuLevel& Level() const { return m_level; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    const KQtMenuLevel& m_level;
};
