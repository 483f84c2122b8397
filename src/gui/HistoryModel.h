#pragma once

// The rows of the exchange history for a Qt view: newest first, narrowed by a filter. A new
// exchange costs one match and one row inserted at the top; changing the filter resets the
// model once.

#include <QAbstractTableModel>
#include <cstddef>

#include "history/ExchangeHistory.h"

class HistoryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Listens to `history`, which must outlive the model.
    explicit HistoryModel(CExchangeHistory& history, QObject* parent = nullptr);
    ~HistoryModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    void SetFilter(const QString& text, bool inBytes);

    const HistoryEntry& EntryAt(int row) const { return m_view.Row(static_cast<std::size_t>(row)); }
    std::size_t IndexOfRow(int row) const {
        return m_view.IndexOfRow(static_cast<std::size_t>(row));
    }
    // The row showing the history's exchange `index`, or -1 when the filter hides it.
    int RowOfIndex(std::size_t index) const;
    std::size_t TotalCount() const { return m_history.Size(); }

signals:
    // An exchange was recorded, shown or not.
    void Recorded();

private:
    void OnRecorded(std::size_t index);

    CExchangeHistory& m_history;
    CHistoryView m_view;
};
