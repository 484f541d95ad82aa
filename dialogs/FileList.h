#pragma once

#include "engine/measure/FileRow.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class FileListModel;
class QLabel;
class QMenu;
class QTableView;

// A list of files beneath one folder, largest first and sortable by any column, with the
// actions a bar's menu has for each row: Open, Open in File Manager, Copy Path and Move to
// Trash. It deletes itself once closed.
class TfrmFileList : public QDialog {
    Q_OBJECT
public:
    // heading: lines shown above the list; the rows' paths are relative to folder; bytesTitle
    // heads the column of exact byte counts.
    TfrmFileList(const QString &caption, const QStringList &heading, const std::string &folder,
                 std::vector<FileRow> rows, std::int64_t folderTotal, const QString &bytesTitle,
                 QWidget *parent = nullptr);

    // Called once a row's file is in the trash, with its full path.
    std::function<void(const std::string &path)> onTrashed;
    // The files are of a scan read from a file, not on this computer's disk: what would act on
    // them (Open, Open in File Manager, Move to Trash) is off.
    bool offDisk = false;

    FileListModel *model() const { return m_model; }
    std::string pathOf(int row) const;

    // Fills pmnuRow with the actions for row and shows it at globalPos.
    void grdFilesContextPopup(int row, const QPoint &globalPos);
    void trashRow(int row);

    QLabel *lblHeading;
    QTableView *grdFiles;
    QMenu *pmnuRow;

private:
    std::string m_folder;
    FileListModel *m_model;
};
