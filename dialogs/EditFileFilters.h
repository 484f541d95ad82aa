#pragma once

#include <QDialog>

#include <string>
#include <vector>

struct FilterRowsProblem;
class QAction;
class QLabel;
class QPushButton;
class QTableWidget;
class QToolButton;

// The filter editor: one grid row per Name=Patterns entry, rows added and deleted by the Add and
// Delete buttons, the Insert and Delete keys and the grid's context menu. A new name must be free
// of "=", not look like patterns in a row without any, and not be taken by the engine for
// another row's (letter case not regarded); no cell may hold a line break. A refused text is
// explained in lblMessage at once and its editor stays open. OK takes only a list the filter file
// can keep (see FilterListCheck.h); until then lblMessage says what stands in the way and the
// cursor goes to the cell that must change.
class TfrmEditFileFilters : public QDialog {
    Q_OBJECT
public:
    explicit TfrmEditFileFilters(QWidget *parent = nullptr);
    ~TfrmEditFileFilters() override;

    // Entries are byte strings as kept in the filter file. Every entry gets a row, also one
    // whose name clashes with an earlier row or that has no "=".
    void setFilters(const std::vector<std::string> &entries);

    // One Name=Patterns entry per row in grid order. A loaded row left as it was comes back
    // byte for byte, and so does a loaded name or patterns cell left as it was while the other
    // changed; a row added and left blank is dropped.
    std::vector<std::string> filters() const;

    QTableWidget *ValueListEditor1;
    QLabel *lblMessage;
    QWidget *Panel1;
    QPushButton *btnOK;
    QToolButton *btnAddFilter;
    QToolButton *btnDeleteFilter;
    QPushButton *btnCancel;
    QAction *actAddFilter;
    QAction *actDeleteFilter;

private:
    void createGrid();
    void createActions();
    void createPanel();
    void addFilterRow();
    void deleteFilterRow();
    QString nameAt(int row) const;
    // The bytes a cell stands for: the loaded ones while it shows them, else its text's.
    std::string cellBytes(int row, int column) const;
    bool isAsLoaded(int row, int column) const;
    QVariant loadedEntry(int row) const;
    // A row added and left blank, which filters() leaves out.
    bool isDropped(int row) const;
    QString whyNameRefused(int row, const QString &name) const;
    FilterRowsProblem whyListRefused() const;
    void noteListProblems();
    void acceptIfKeepable();
    void showMessage(const QString &text);
};
