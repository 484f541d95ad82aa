#pragma once

#include "engine/measure/FileTypes.h"

#include <QAbstractTableModel>

#include <cstdint>
#include <vector>

// The rows of a list of file types: the type, a bar of its size against the largest, its size in
// the graph's units, exact bytes, files and share of the folder's total. Sorting by any column is
// stable; equal keys keep the order of the types' names.
class FileTypesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Type, Bar, Size, Bytes, Files, Share, ColumnCount };
    // The bar's length, from 0 to 1, under this role of the Bar column.
    static constexpr int BarFractionRole = Qt::UserRole + 1;

    // bytesTitle heads the column of exact byte counts, which says what they count.
    FileTypesModel(std::vector<FileTypeRow> rows, std::int64_t folderTotal, const QString &bytesTitle,
                   QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order) override;

    const FileTypeRow &row(int index) const { return m_rows[static_cast<std::size_t>(index)]; }

private:
    std::vector<FileTypeRow> m_rows;
    std::int64_t m_folderTotal;
    std::int64_t m_largest = 0;
    QString m_bytesTitle;
};
