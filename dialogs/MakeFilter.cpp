/*
 * Builds the naming dialog and checks the name on every keystroke through noteName, which shows
 * the refusal reason from whyNewFilterNameRefused and enables OK only when that reason is empty.
 * nameBytes returns the accepted name as the bytes a filter entry stores. proposedFilterName finds
 * a default name that no entry has yet.
 */
#include "dialogs/MakeFilter.h"

#include "dialogs/FilterEntry.h"
#include "dialogs/FilterListCheck.h"
#include "engine/filters/FilterList.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmMakeFilter::TfrmMakeFilter(const QString &proposedName, const std::string &patterns,
                               std::vector<std::string> entries, QWidget *parent)
    : QDialog(parent), m_entries(std::move(entries))
{
    setWindowTitle(QStringLiteral("Make Filter"));
    edtName = new QLineEdit(proposedName, this);
    // Selected, so the first key typed replaces the proposal.
    edtName->selectAll();
    lblPatterns = new QLabel(cellTextOf(patterns), this);
    // Plain text, so characters in the patterns are never read as markup.
    lblPatterns->setTextFormat(Qt::PlainText);
    lblPatterns->setWordWrap(true);
    lblPatterns->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblMessage = new QLabel(this);
    lblMessage->setTextFormat(Qt::PlainText);
    lblMessage->setWordWrap(true);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    btnOK = buttons->button(QDialogButtonBox::Ok);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Filter &name:"), edtName);
    form->addRow(QStringLiteral("Patterns:"), lblPatterns);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(lblMessage);
    layout->addWidget(buttons);

    connect(edtName, &QLineEdit::textChanged, this, &TfrmMakeFilter::noteName);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Runs once before any typing, so a proposed name that is already refused starts with OK
    // disabled and its reason shown.
    noteName();
}

std::string TfrmMakeFilter::nameBytes() const
{
    return bytesOfCellText(edtName->text());
}

void TfrmMakeFilter::noteName()
{
    const QString reason = whyNewFilterNameRefused(edtName->text(), m_entries);
    lblMessage->setText(reason);
    btnOK->setEnabled(reason.isEmpty());
}

QString proposedFilterName(const QStringList &types, const std::vector<std::string> &entries)
{
    const QString base = types.join(QStringLiteral(", "));
    QString name = base;
    // The name is looked up as stored bytes. For example, with "jpg, jpeg" taken, this tries "jpg,
    // jpeg (2)", then "(3)", and stops at the first name for which findFilter returns a negative
    // value.
    for (int n = 2; findFilter(entries, bytesOfCellText(name)) >= 0; ++n)
        name = base + QStringLiteral(" (%1)").arg(n);
    return name;
}
