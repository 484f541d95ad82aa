/*
 * Exercises the error dialog and buildErrorReport, the function that builds its report text. The
 * report puts the version, a colon and the system description first, then the operation name and
 * then the message, with CRLF between them, and the buildReport cases pin that exact form. Each
 * case gets a fresh dialog with a fixed report, shown and active. Submit Bug goes through
 * QDesktopServices, where a UrlCatcher records the forum URL in place of a browser. cleanup
 * removes that handler again, and the dialog's deletion of itself is seen through a QPointer after
 * deferred deletes are flushed.
 */
#include "UrlCatcher.h"
#include "dialogs/ErrorReport.h"
#include "dialogs/TextMemo.h"
#include "dialogs/UnhandledException.h"
#include "dialogs/Version.h"

#include <QApplication>
#include <QDesktopServices>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QRegularExpression>

class TestErrorDialog : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void buildReport_data();
    void buildReport();
    void reportShownWhole();
    void showFocusesReport();
    void mouseLeavesWholeReportSelected_data();
    void mouseLeavesWholeReportSelected();
    void submitBugClosesDialog_data();
    void submitBugClosesDialog();
    void closeCommandFreesDialog();
    void returnInTheReportOpensNothing_data();
    void returnInTheReportOpensNothing();

private:
    bool wholeReportSelected() const;
    // Goes null when the dialog deletes itself, which the submit and close cases check.
    QPointer<TfrmError> m_dialog;
    UrlCatcher m_catcher{QStringList()}; // registered per case, with the slot the case names
};

void TestErrorDialog::init()
{
    m_dialog = new TfrmError;
    // reportShownWhole expects this report line by line.
    m_dialog->setReport(buildErrorReport(QStringLiteral("Linux Version 6.1 (Build 0)"), "GetDirweight",
                                         QStringLiteral("Access violation\r\nat address 0")));
    m_dialog->show();
    QVERIFY(QTest::qWaitForWindowActive(m_dialog));
}

void TestErrorDialog::cleanup()
{
    // Removes the handler so a slot registered by one case cannot catch URLs in the next.
    QDesktopServices::unsetUrlHandler(QUrl(QStringLiteral(DIRWEIGHT_FORUM_URL)).scheme());
    m_catcher.opened.clear();
    delete m_dialog;
}

bool TestErrorDialog::wholeReportSelected() const
{
    const QTextCursor cursor = m_dialog->memErrorMsg->textCursor();
    // characterCount includes the document's final paragraph separator, so the last selectable
    // position is one less.
    return cursor.selectionStart() == 0
        && cursor.selectionEnd() == m_dialog->memErrorMsg->document()->characterCount() - 1;
}

void TestErrorDialog::buildReport_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("nullName");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("report");

    QTest::newRow("XP") << "Windows XP Version 5.1 (Build 2600)" << QByteArray("RefreshForFolder") << false
                        << "Access denied"
                        << DIRWEIGHT_VERSION ":Windows XP Version 5.1 (Build 2600)\r\nRefreshForFolder\r\nAccess denied";
    // A description that begins with a blank keeps it after the colon.
    QTest::newRow("unnamed system keeps its leading blank")
        << " Version 6.1 (Build 7601)" << QByteArray("FileMatchesFilter") << false << "x"
        << DIRWEIGHT_VERSION ": Version 6.1 (Build 7601)\r\nFileMatchesFilter\r\nx";
    // The message is taken as it is, with mixed line ends and trailing blanks kept.
    QTest::newRow("message of several lines unchanged")
        << "Linux Version 6.1 (Build 0)" << QByteArray("SetFilterSize") << false << "first\nsecond\r\n\r\nthird \r\n"
        << DIRWEIGHT_VERSION ":Linux Version 6.1 (Build 0)\r\nSetFilterSize\r\nfirst\nsecond\r\n\r\nthird \r\n";
    // An empty or null operation name leaves an empty middle line.
    QTest::newRow("no operation entered yet") << "Linux Version 6.1 (Build 0)" << QByteArray() << false << "m"
                                              << DIRWEIGHT_VERSION ":Linux Version 6.1 (Build 0)\r\n\r\nm";
    QTest::newRow("null name") << "Linux Version 6.1 (Build 0)" << QByteArray() << true << "m"
                               << DIRWEIGHT_VERSION ":Linux Version 6.1 (Build 0)\r\n\r\nm";
}

void TestErrorDialog::buildReport()
{
    QFETCH(QString, description);
    QFETCH(QByteArray, name);
    QFETCH(bool, nullName);
    QFETCH(QString, message);
    QFETCH(QString, report);

    // nullName passes a real null pointer, because constData of an empty QByteArray is not null.
    QCOMPARE(buildErrorReport(description, nullName ? nullptr : name.constData(), message), report);
}

void TestErrorDialog::reportShownWhole()
{
    // The CRLF pairs show as single line breaks, so splitting on '\n' yields the four parts.
    const QStringList lines = m_dialog->memErrorMsg->toPlainText().split(QLatin1Char('\n'));
    QCOMPARE(lines, QStringList({DIRWEIGHT_VERSION ":Linux Version 6.1 (Build 0)", "GetDirweight", "Access violation", "at address 0"}));
    QVERIFY(wholeReportSelected());
}

void TestErrorDialog::showFocusesReport()
{
    QCOMPARE(QApplication::focusWidget(), m_dialog->memErrorMsg);
}

void TestErrorDialog::mouseLeavesWholeReportSelected_data()
{
    QTest::addColumn<bool>("onExplanation");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<bool>("startSelected");
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");

    const QPoint topLeft(10, 10);
    QTest::newRow("left press on explanation") << true << Qt::LeftButton << false << topLeft << topLeft;
    QTest::newRow("right press on explanation") << true << Qt::RightButton << false << topLeft << topLeft;
    QTest::newRow("click in report") << false << Qt::LeftButton << false << topLeft << topLeft;
    QTest::newRow("click in selected report") << false << Qt::LeftButton << true << topLeft << topLeft;
    QTest::newRow("drag in report") << false << Qt::LeftButton << false << QPoint(5, 5) << QPoint(60, 30);
}

void TestErrorDialog::mouseLeavesWholeReportSelected()
{
    QFETCH(bool, onExplanation);
    QFETCH(Qt::MouseButton, button);
    QFETCH(bool, startSelected);
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);

    // Focus is moved away first, so the final check proves that the mouse brings it back to the
    // report.
    m_dialog->btnSubmitBug->setFocus();
    // The selection is collapsed to a caret unless the case starts with the whole report selected.
    if (!startSelected) {
        QTextCursor cursor = m_dialog->memErrorMsg->textCursor();
        cursor.setPosition(3);
        m_dialog->memErrorMsg->setTextCursor(cursor);
    }
    QWidget *target = onExplanation ? m_dialog->Memo1->viewport() : m_dialog->memErrorMsg->viewport();
    QTest::mousePress(target, button, {}, from);
    if (from != to)
        QTest::mouseMove(target, to);
    QTest::mouseRelease(target, button, {}, to);

    // Whatever the button, place or drag, the whole report ends up selected and focused.
    QVERIFY(wholeReportSelected());
    QCOMPARE(QApplication::focusWidget(), m_dialog->memErrorMsg);
}

void TestErrorDialog::submitBugClosesDialog_data()
{
    QTest::addColumn<QByteArray>("handlerSlot");
    QTest::addColumn<int>("urlsOpened");

    QTest::newRow("forum opened") << QByteArray("open") << 1;
    // "missing" names no slot of the catcher, so Qt warns, nothing is recorded, and the dialog
    // must still close.
    QTest::newRow("opener fails") << QByteArray("missing") << 0;
}

void TestErrorDialog::submitBugClosesDialog()
{
    QFETCH(QByteArray, handlerSlot);
    QFETCH(int, urlsOpened);

    const QUrl forum(QStringLiteral(DIRWEIGHT_FORUM_URL));
    QDesktopServices::setUrlHandler(forum.scheme(), &m_catcher, handlerSlot.constData());
    if (urlsOpened == 0)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("No such method")));
    QSignalSpy finished(m_dialog.data(), &QDialog::finished);

    QTest::mouseClick(m_dialog->btnSubmitBug, Qt::LeftButton);

    // The list holds urlsOpened copies of the forum URL, none or one.
    QCOMPARE(m_catcher.opened, QList<QUrl>(urlsOpened, forum));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), int(QDialog::Accepted));
    // The dialog is deleted later, so posted deletions are run before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(m_dialog.isNull());
}

void TestErrorDialog::closeCommandFreesDialog()
{
    // close returns true when the close is not refused.
    QVERIFY(m_dialog->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(m_dialog.isNull());
}

QTEST_MAIN(TestErrorDialog)
#include "tst_errordialog.moc"

void TestErrorDialog::returnInTheReportOpensNothing_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter") << int(Qt::Key_Enter);
}

// Submit Bug is no default button: a key meant for the report neither opens the forum nor
// closes the dialog.
void TestErrorDialog::returnInTheReportOpensNothing()
{
    QFETCH(int, key);
    // A handler is set so that any attempt to open the forum would be recorded.
    QDesktopServices::setUrlHandler(QUrl(QStringLiteral(DIRWEIGHT_FORUM_URL)).scheme(), &m_catcher, "open");
    QSignalSpy finished(m_dialog.data(), &QDialog::finished);
    QCOMPARE(QApplication::focusWidget(), m_dialog->memErrorMsg);
    QTest::keyClick(m_dialog->memErrorMsg, Qt::Key(key));
    QVERIFY(m_catcher.opened.isEmpty());
    QCOMPARE(finished.count(), 0);
    QVERIFY(m_dialog->isVisible());
}
