/*
 * Serves FileRow entries to a table view as four columns. data formats each column from one row.
 * sort reorders m_rows in place and moves the view's persistent indexes to follow their files.
 * removeFileRow drops a row and lowers the folder total. Because every share is computed from that
 * total, the whole Share column is then reported as changed.
 */
#include "dialogs/FileListModel.h"

#include "dialogs/NameOrder.h"
#include "engine/results/SizeText.h"

#include <QFile>
#include <QLocale>

#include <algorithm>
#include <utility>

FileListModel::FileListModel(std::vector<FileRow> rows, std::int64_t folderTotal, const QString &bytesTitle,
                             QObject *parent)
    : QAbstractTableModel(parent), m_rows(std::move(rows)), m_folderTotal(folderTotal), m_bytesTitle(bytesTitle)
{
}

int FileListModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat: a valid parent has no children.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int FileListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant FileListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    // row() does no bounds check; it relies on the index coming from this model.
    const FileRow &file = row(index.row());
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(index.column() == Name ? Qt::AlignLeft | Qt::AlignVCenter
                                                          : Qt::AlignRight | Qt::AlignVCenter);
    // Display and tooltip give the same text, so a cell cut short can still be read in full.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    switch (index.column()) {
    case Name:
        // Path bytes are decoded with the file-name encoding, as paths are.
        return QFile::decodeName(QByteArray::fromStdString(file.path));
    case Size:
        return ChooseBestSizeScale(static_cast<long double>(file.bytes));
    case Bytes:
        return QLocale().toString(static_cast<qlonglong>(file.bytes));
    case Share:
        return shareText(file.bytes, m_folderTotal);
    default:
        return {};
    }
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The first click on a size column shows the largest files first, as the graph does.
    if (orientation == Qt::Horizontal && role == Qt::InitialSortOrderRole)
        return section == Name ? Qt::AscendingOrder : Qt::DescendingOrder;
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // Bytes has no fixed title, since m_bytesTitle is returned for it before this table is read.
    static const char *const titles[ColumnCount] = {"Name", "Size", nullptr, "Share"};
    if (section == Bytes)
        return m_bytesTitle;
    // A section outside the columns gives an empty value.
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(titles[section]) : QVariant();
}

void FileListModel::sort(int column, Qt::SortOrder order)
{
    // Size, bytes and share all order by the exact byte count; equal counts keep name order
    // whichever way the column is sorted.
    const bool descending = order == Qt::DescendingOrder;
    // Names as they show, decoded once rather than at every comparison.
    std::vector<QString> shown;
    shown.reserve(m_rows.size());
    for (const FileRow &file : m_rows)
        shown.push_back(QFile::decodeName(QByteArray::fromStdString(file.path)));
    // Example, Size descending with rows b 5, a 5, c 9: c comes first, then a and b tie on bytes
    // and go by name. The permutation is therefore [2,1,0], which gives newRowOf c to 0, a to 1
    // and b to 2.
    auto before = [&](std::size_t a, std::size_t b) {
        if (column != Name && m_rows[a].bytes != m_rows[b].bytes)
            return descending ? m_rows[a].bytes > m_rows[b].bytes : m_rows[a].bytes < m_rows[b].bytes;
        // Swapping the operands reverses the name order while keeping it a strict comparison.
        if (column == Name && descending)
            std::swap(a, b);
        return compareNames(shown[a], m_rows[a].path, shown[b], m_rows[b].path) < 0;
    };
    // Views must be told before rows move and told again only after the persistent indexes have
    // been remapped.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<std::size_t> positions(m_rows.size());
    for (std::size_t i = 0; i < positions.size(); ++i)
        positions[i] = i;
    std::stable_sort(positions.begin(), positions.end(), before);
    std::vector<FileRow> sorted;
    sorted.reserve(m_rows.size());
    std::vector<int> newRowOf(m_rows.size());
    for (std::size_t i = 0; i < positions.size(); ++i) {
        newRowOf[positions[i]] = static_cast<int>(i);
        // Rows are moved rather than copied; the moved-from m_rows is replaced at once.
        sorted.push_back(std::move(m_rows[positions[i]]));
    }
    m_rows = std::move(sorted);
    // The selection and the current row follow their files.
    const QModelIndexList old = persistentIndexList();
    QModelIndexList moved;
    for (const QModelIndex &was : old)
        moved << index(newRowOf[static_cast<std::size_t>(was.row())], was.column());
    changePersistentIndexList(old, moved);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void FileListModel::removeFileRow(int index)
{
    // index must be a valid row; the begin/end pair brackets the erase so views drop exactly that
    // row.
    beginRemoveRows({}, index, index);
    // Example: a total of 100 and a row of 30 leave 70. The clamp keeps the total from going below
    // 0 when a row holds more bytes than the total.
    m_folderTotal = std::max<std::int64_t>(0, m_folderTotal - m_rows[static_cast<std::size_t>(index)].bytes);
    m_rows.erase(m_rows.begin() + index);
    endRemoveRows();
    // With no rows left there is no Share column range to report.
    if (!m_rows.empty())
        emit dataChanged(this->index(0, Share), this->index(rowCount() - 1, Share));
}
