/*
 * Presents the history to Qt as a read-only table through a filtered view, which decides which
 * exchanges have a row and where. The history calls back for a new exchange, and the model turns
 * that into a row insertion when it matches, then a signal. Cell text is worked out on request
 * from the entry, so the model keeps no copy of it.
 */
#include "gui/HistoryModel.h"

namespace {

QString FromView(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

HistoryModel::HistoryModel(CExchangeHistory& history, QObject* parent)
    : QAbstractTableModel(parent), m_history(history), m_view(history) {
    m_view.SetFilter({}, false);
    m_history.SetListener([this](std::size_t index) { OnRecorded(index); });
}

// The listener captures this, so it is removed before the model goes.
HistoryModel::~HistoryModel() { m_history.SetListener(nullptr); }

int HistoryModel::rowCount(const QModelIndex& parent) const {
    // A table's cells have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : static_cast<int>(m_view.RowCount());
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
            return FromView(HistoryColumnText(EntryAt(index.row()), column));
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
    return FromView(HistoryColumnHeading(static_cast<HistoryColumn>(section)));
}

void HistoryModel::SetFilter(const QString& text, bool inBytes) {
    beginResetModel();
    m_view.SetFilter(text.toStdString(), inBytes);
    endResetModel();
}

int HistoryModel::RowOfIndex(std::size_t index) const {
    const std::size_t row = m_view.RowOfIndex(index);
    return row == kNoEntry ? -1 : static_cast<int>(row);
}

void HistoryModel::OnRecorded(std::size_t index) {
    if (m_view.Matches(index)) {
        // Qt must hear of the insertion before the row count changes, so the match is tested first
        // and the view grows only between these calls.
        beginInsertRows({}, 0, 0);
        m_view.Append(index);
        endInsertRows();
    }
    emit Recorded();
}
