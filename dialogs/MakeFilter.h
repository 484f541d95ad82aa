#pragma once

#include <QDialog>

#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;

// Asks the name of a filter made of given patterns, proposing one. OK takes only a name the
// filter editor would take for a new filter in entries; until then lblMessage says why not, in
// the editor's words.
class TfrmMakeFilter : public QDialog {
    Q_OBJECT
public:
    TfrmMakeFilter(const QString &proposedName, const std::string &patterns, std::vector<std::string> entries,
                   QWidget *parent = nullptr);

    // The bytes of the name typed.
    std::string nameBytes() const;

    QLineEdit *edtName;
    QLabel *lblPatterns;
    QLabel *lblMessage;
    QPushButton *btnOK;

private:
    void noteName();
    std::vector<std::string> m_entries;
};

// A name for a filter of the types named, free in entries: "jpg, jpeg", or with " (2)" and so on
// after it when that is taken.
QString proposedFilterName(const QStringList &types, const std::vector<std::string> &entries);
