#include "dialogs/UnhandledException.h"

#include "dialogs/TextMemo.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QPushButton>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QUrl>

namespace {

const char *const kExplanation =
    "You have encountered an unexpected error, it would be great if you \n"
    "would report it to Quillmoor by submitting the highlighted text \n"
    "to the forum.  Just copy the highlighted text, click the \"Submit Bug\" \n"
    "button and paste into the forum. Please also mention what you were \n"
    "doing when the error happened.\n"
    "\n"
    "Thanks!";

template <typename Memo>
Memo *createMemo(QWidget *parent, const char *name, const QRect &geometry)
{
    auto *memo = new Memo(parent);
    memo->setObjectName(QLatin1String(name));
    memo->setGeometry(geometry);
    memo->setReadOnly(true);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return memo;
}

} // namespace

TfrmError::TfrmError(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                  | Qt::WindowCloseButtonHint)
{
    setWindowTitle(tr("Unexpected Error"));
    setFixedSize(412, 267);
    QFont arial(QStringLiteral("Arial"));
    arial.setPixelSize(13);
    setFont(arial);

    // Created first, so it lies beneath the report and the button.
    Memo1 = createMemo<QTextEdit>(this, "Memo1", QRect(0, 8, 412, 259));
    Memo1->setPlainText(QString::fromUtf8(kExplanation));
    Memo1->setFrameShape(QFrame::NoFrame);
    // Lines as tall as Arial's at 13 pixels, whatever font stands in for it, and a thin margin
    // keep all seven lines above the report, which covers the rest of Memo1. (A rich text box,
    // as the plain one ignores line heights.)
    Memo1->document()->setDocumentMargin(1);
    QTextBlockFormat lines;
    lines.setLineHeight(15, QTextBlockFormat::FixedHeight);
    QTextCursor all(Memo1->document());
    all.select(QTextCursor::Document);
    all.mergeBlockFormat(lines);
    Memo1->setFocusPolicy(Qt::NoFocus);
    Memo1->setTextInteractionFlags(Qt::NoTextInteraction);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette buttonFace = Memo1->palette();
    buttonFace.setColor(QPalette::Base, buttonFace.color(QPalette::Button));
    Memo1->setPalette(buttonFace);
    Memo1->viewport()->installEventFilter(this);

    memErrorMsg = createMemo<TextMemo>(this, "memErrorMsg", QRect(4, 128, 404, 101));
    memErrorMsg->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The report stays highlighted while the focus is elsewhere.
    QPalette keepSelection = memErrorMsg->palette();
    for (const auto role : {QPalette::Highlight, QPalette::HighlightedText})
        keepSelection.setColor(QPalette::Inactive, role, keepSelection.color(QPalette::Active, role));
    memErrorMsg->setPalette(keepSelection);
    connect(memErrorMsg, &TextMemo::mouseReleased, this, &TfrmError::memErrorMsgMouseUp);

    btnSubmitBug = new QPushButton(tr("Submit Bug"), this);
    btnSubmitBug->setObjectName(QStringLiteral("btnSubmitBug"));
    btnSubmitBug->setGeometry(148, 236, 112, 25);
    btnSubmitBug->setFocusPolicy(Qt::ClickFocus);
    // Not the dialog's default: Return in the report must not open the forum and close it.
    btnSubmitBug->setAutoDefault(false);
    connect(btnSubmitBug, &QPushButton::clicked, this, &TfrmError::btnSubmitBugClick);
}

void TfrmError::setReport(const QString &report)
{
    memErrorMsg->setPlainText(report);
    memErrorMsg->selectAll();
}

void TfrmError::FormShow()
{
    memErrorMsg->setFocus();
}

void TfrmError::Memo1MouseDown()
{
    memErrorMsg->setFocus();
    memErrorMsg->selectAll();
}

void TfrmError::memErrorMsgMouseUp()
{
    memErrorMsg->selectAll();
}

void TfrmError::btnSubmitBugClick()
{
    // The dialog closes whether or not the forum could be opened; it has nothing else to offer.
    try {
        QDesktopServices::openUrl(QUrl(QStringLiteral(DIRWEIGHT_FORUM_URL)));
    } catch (...) {
    }
    accept();
}

void TfrmError::FormClose()
{
    setAttribute(Qt::WA_DeleteOnClose);
}

void TfrmError::done(int result)
{
    FormClose();
    QDialog::done(result);
}

void TfrmError::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TfrmError::closeEvent(QCloseEvent *event)
{
    FormClose();
    QDialog::closeEvent(event);
}

bool TfrmError::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Memo1->viewport() && event->type() == QEvent::MouseButtonPress)
        Memo1MouseDown();
    return QDialog::eventFilter(watched, event);
}
