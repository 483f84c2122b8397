/*
 * Feeds the logic's filtered rows to a Qt table view without copying them: a cell's text is built
 * from its entry when the view asks. m_rows is the count last announced to the view, so after
 * construction it changes only inside a begin/end pair. The logic's rows must have changed before
 * ResetRows or InsertTopRow is called, or the announced count would not match them.
 */
#include "gui/HistoryModel.h"

#include "gui/WidgetText.h"

HistoryModel::HistoryModel(const CHistoryDlg& logic, QObject* parent)
    : QAbstractTableModel(parent),
      m_logic(logic),
      m_rows(static_cast<int>(logic.Rows().RowCount())) {}

HistoryModel::~HistoryModel() = default;

int HistoryModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_rows;
}

int HistoryModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kHistoryColumns;
}

QVariant HistoryModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const auto column = static_cast<HistoryColumn>(index.column());
    switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            return FromUtf8(HistoryColumnText(EntryAt(index.row()), column));
        case Qt::TextAlignmentRole:
            return column == HistoryColumn::Duration ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                                     : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
        default:
            return {};
    }
}

QVariant HistoryModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= kHistoryColumns) {
        return {};
    }
    return FromUtf8(HistoryColumnHeading(static_cast<HistoryColumn>(section)));
}

void HistoryModel::ResetRows() {
    beginResetModel();
    m_rows = static_cast<int>(m_logic.Rows().RowCount());
    endResetModel();
}

void HistoryModel::InsertTopRow() {
    // First and last are both 0: one row goes in above the old row 0, so a selected row 3 becomes
    // row 4 without a reset.
    beginInsertRows({}, 0, 0);
    ++m_rows;
    endInsertRows();
}
