#pragma once

#include "engine/measure/FileRow.h"

#include <QAbstractTableModel>

#include <cstdint>
#include <string>
#include <vector>

// The rows of a file list: name (relative to the folder listed), size in the graph's units,
// exact bytes and share of the folder's total. Sorting by any column is stable; names, and
// rows of equal sizes, go in the order the window lists names in (dialogs/NameOrder.h).
class FileListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Name, Size, Bytes, Share, ColumnCount };

    // bytesTitle heads the column of exact byte counts, which says what they count.
    FileListModel(std::vector<FileRow> rows, std::int64_t folderTotal, const QString &bytesTitle,
                  QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order) override;

    const FileRow &row(int index) const { return m_rows[static_cast<std::size_t>(index)]; }
    // The row's file is gone: the folder's total loses its bytes, and the shares follow.
    void removeFileRow(int index);
    std::int64_t folderTotal() const { return m_folderTotal; }

private:
    std::vector<FileRow> m_rows;
    std::int64_t m_folderTotal;
    QString m_bytesTitle;
};
