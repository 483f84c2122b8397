#pragma once

// The rows of the exchange history window for a Qt view: those the logic's filter lets
// through, newest first. A new exchange costs one row inserted at the top; a new filter resets
// the model once.

#include <QAbstractTableModel>
#include <cstddef>

#include "history/HistoryDlg.h"

class HistoryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Shows the rows of `logic`, which must outlive the model and tells of changes through
    // ResetRows and InsertTopRow.
    explicit HistoryModel(const CHistoryDlg& logic, QObject* parent = nullptr);
    ~HistoryModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // The logic's rows changed: all of them, or one new row on top.
    void ResetRows();
    void InsertTopRow();

    const HistoryEntry& EntryAt(int row) const {
        return m_logic.Rows().Row(static_cast<std::size_t>(row));
    }

private:
    const CHistoryDlg& m_logic;
    int m_rows = 0;  // the rows the model has announced
};
