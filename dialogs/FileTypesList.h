#pragma once

#include "engine/measure/FileTypes.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class FileTypesModel;
class QLabel;
class QPushButton;
class QTableView;

// The types of the files beneath one folder, largest first and sortable by any column, each with
// a bar in the graph's gradient. Make Filter makes a filter of the types selected: one pattern
// for each spelling met. "(no extension)" and "(other types)" make no pattern that takes exactly
// their files, so a selection holding one of them makes no filter. It deletes itself once closed.
class TfrmFileTypes : public QDialog {
    Q_OBJECT
public:
    // heading: lines shown above the list; bytesTitle heads the column of exact byte counts.
    TfrmFileTypes(const QStringList &heading, std::vector<FileTypeRow> rows, std::int64_t folderTotal,
                  const QString &bytesTitle, QWidget *parent = nullptr);

    // The filters there are now, whose names a new one must not take.
    std::function<std::vector<std::string>()> currentFilters;
    // Adds the filter named name with patterns and chooses it.
    std::function<void(const std::string &name, const std::string &patterns)> onMakeFilter;

    FileTypesModel *model() const { return m_model; }
    // The patterns of a filter of the selected types; nothing when they make none.
    std::optional<std::string> selectedPatterns() const;
    // Asks the new filter's name and hands it on.
    void btnMakeFilterClick();

    QLabel *lblHeading;
    QTableView *grdTypes;
    QPushButton *btnMakeFilter;

private:
    void noteSelection();
    std::vector<int> selectedRows() const;
    FileTypesModel *m_model;
};
