/*
 * Serves FileTypeRow entries to a table view, including a bar fraction for a gradient delegate.
 * m_largest is found once here and scales every bar. The Type column's tooltip lists the spellings
 * met. sort reorders rows through stableReorder and moves persistent indexes so the selection
 * follows its types.
 */
#include "dialogs/FileTypesModel.h"

#include "dialogs/NameOrder.h"
#include "dialogs/RowReorder.h"

#include "engine/results/FileTypesScan.h"
#include "engine/results/SizeText.h"

#include <QFile>
#include <QLocale>

#include <algorithm>

FileTypesModel::FileTypesModel(std::vector<FileTypeRow> rows, std::int64_t folderTotal, const QString &bytesTitle,
                               QObject *parent)
    : QAbstractTableModel(parent), m_rows(std::move(rows)), m_folderTotal(folderTotal), m_bytesTitle(bytesTitle)
{
    // Example: rows of 200 and 50 bytes give bars of 1.0 and 0.25. With no rows, or only empty
    // ones, m_largest stays 0 and every bar is 0.
    for (const FileTypeRow &row : m_rows)
        m_largest = std::max(m_largest, row.bytes);
}

int FileTypesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int FileTypesModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant FileTypesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const FileTypeRow &type = row(index.row());
    if (role == BarFractionRole && index.column() == Bar)
        return m_largest > 0 ? static_cast<double>(type.bytes) / static_cast<double>(m_largest) : 0.0;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(index.column() == Type ? Qt::AlignLeft | Qt::AlignVCenter
                                                          : Qt::AlignRight | Qt::AlignVCenter);
    // This is checked before the generic tooltip, so Type shows its spellings; a type without
    // spellings falls through to its own text.
    if (role == Qt::ToolTipRole && index.column() == Type && !type.spellings.empty()) {
        QStringList spellings;
        for (const std::string &spelling : type.spellings)
            spellings << QFile::decodeName(QByteArray::fromStdString(spelling));
        return QStringLiteral("Spelled: ") + spellings.join(QStringLiteral(", "))
               + (type.allSpellings ? QString() : QStringLiteral(", and more"));
    }
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    switch (index.column()) {
    case Type:
        return fileTypeText(type);
    case Size:
        return ChooseBestSizeScale(static_cast<long double>(type.bytes));
    case Bytes:
        return QLocale().toString(static_cast<qlonglong>(type.bytes));
    case Files:
        return QLocale().toString(static_cast<qlonglong>(type.files));
    case Share:
        return shareText(type.bytes, m_folderTotal);
    default:
        return {};
    }
}

QVariant FileTypesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The first click on a number column shows the largest first, as the graph does.
    if (orientation == Qt::Horizontal && role == Qt::InitialSortOrderRole)
        return section == Type ? Qt::AscendingOrder : Qt::DescendingOrder;
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // The Bar column has an empty title, and Bytes uses m_bytesTitle instead of this table.
    static const char *const titles[ColumnCount] = {"Type", "", "Size", nullptr, "Files", "Share"};
    if (section == Bytes)
        return m_bytesTitle;
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(titles[section]) : QVariant();
}

void FileTypesModel::sort(int column, Qt::SortOrder order)
{
    const bool descending = order == Qt::DescendingOrder;
    // Files sorts by file count; every other number column sorts by bytes.
    auto key = [column](const FileTypeRow &row) { return column == Files ? row.files : row.bytes; };
    auto before = [&](const FileTypeRow &a, const FileTypeRow &b) {
        if (column != Type && key(a) != key(b))
            return descending ? key(a) > key(b) : key(a) < key(b);
        const int order = compareNames(fileTypeText(a), a.type, fileTypeText(b), b.type);
        // For Type descending the name comparison is inverted; number columns keep ascending names
        // on ties in either direction.
        return column == Type && descending ? order > 0 : order < 0;
    };
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // The result maps each old row number to its new one.
    const std::vector<int> newRowOf = stableReorder(m_rows, before);
    // The selection and the current row follow their types.
    const QModelIndexList old = persistentIndexList();
    QModelIndexList moved;
    for (const QModelIndex &was : old)
        moved << index(newRowOf[static_cast<std::size_t>(was.row())], was.column());
    changePersistentIndexList(old, moved);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
