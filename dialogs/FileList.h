#pragma once

#include "engine/measure/FileRow.h"

#include <QDialog>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class FileListModel;
class QLabel;
class QMenu;
class QTableView;

// The lines above a file list, for the files it lists and the folder's total: both change as
// files go.
using ListHeading = std::function<QStringList(std::size_t files, std::int64_t folderTotal)>;

// A list of files beneath one folder, largest first and sortable by any column, with the
// actions a bar's menu has for each row: Open, Open in File Manager, Copy Path, Move to Trash
// and Delete Permanently. It deletes itself once closed.
class TfrmFileList : public QDialog {
    Q_OBJECT
public:
    // heading: the lines shown above the list; the rows' paths are relative to folder; bytesTitle
    // heads the column of exact byte counts.
    TfrmFileList(const QString &caption, ListHeading heading, const std::string &folder,
                 std::vector<FileRow> rows, std::int64_t folderTotal, const QString &bytesTitle,
                 QWidget *parent = nullptr);

    // Called once a row's file is in the trash or deleted, with its full path.
    std::function<void(const std::string &path)> onTrashed;
    // The files are of a scan read from a file, not on this computer's disk: what would act on
    // them (Open, Open in File Manager, Move to Trash, Delete Permanently) is off.
    bool offDisk = false;

    FileListModel *model() const { return m_model; }
    std::string pathOf(int row) const;

    // Fills pmnuRow with the actions for row and shows it at globalPos.
    void grdFilesContextPopup(int row, const QPoint &globalPos);
    void trashRow(int row);
    void deleteRow(int row);

    QLabel *lblHeading;
    QTableView *grdFiles;
    QMenu *pmnuRow;

private:
    // Moves the row's file to the trash or deletes it, once asked; then the row goes.
    void actOnRow(int row, bool trash);

    ListHeading m_heading;
    std::string m_folder;
    FileListModel *m_model;
};
