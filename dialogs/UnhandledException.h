#pragma once

#include <QDialog>

class QPushButton;
class QTextEdit;
class TextMemo;

// The "Unexpected Error" dialog: an explanation and a selected report to copy into the support
// forum, which Submit Bug opens. The dialog deletes itself once closed, whichever way, so the
// caller must not touch it after exec() returns.
class TfrmError : public QDialog {
    Q_OBJECT
public:
    explicit TfrmError(QWidget *parent = nullptr);

    // Shows the report and selects all of it.
    void setReport(const QString &report);

    void FormShow();
    void Memo1MouseDown();
    void memErrorMsgMouseUp();
    void btnSubmitBugClick();
    void FormClose();

    void done(int result) override;

    QTextEdit *Memo1;
    TextMemo *memErrorMsg;
    QPushButton *btnSubmitBug;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};
