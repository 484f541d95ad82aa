#include "dialogs/PathActions.h"

#include "engine/results/SizeText.h"
#include "platform/Trash.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFile>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>

namespace {

QString decoded(const std::string &bytes)
{
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

QString lastComponent(const std::string &path)
{
    return decoded(path.substr(path.find_last_of('/') + 1));
}

void tell(QWidget *parent, const QString &text)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Move to Trash"), text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

bool confirmed(QWidget *parent, const TrashItem &item)
{
    const QString size = ChooseBestSizeScale(static_cast<long double>(item.measuredBytes));
    const QString name = lastComponent(item.path);
    // Under a filter the measured size is that of the matching files only, and the rest goes too.
    const QString question =
        !item.isFolder ? QStringLiteral("Move the file \u201C%1\u201D (%2) to the trash?").arg(name, size)
        : item.filterName.isEmpty()
            ? QStringLiteral("Move the folder \u201C%1\u201D and everything in it (%2) to the trash?").arg(name, size)
            : QStringLiteral("Move the folder \u201C%1\u201D and everything in it to the trash? Its files that "
                             "match the filter \u201C%2\u201D take %3.").arg(name, item.filterName, size);
    QMessageBox box(QMessageBox::Question, QStringLiteral("Move to Trash"), question, QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(decoded(item.path));
    QPushButton *move = box.addButton(QStringLiteral("Move to Trash"), QMessageBox::AcceptRole);
    QPushButton *cancel = box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == move;
}

} // namespace

QUrl fileUrl(const std::string &path)
{
    // Text cannot carry a name that is not UTF-8: it would reach the file manager as U+FFFD, a
    // file that does not exist.
    const QByteArray bytes = QByteArray::fromStdString(path);
    const QString text = QFile::decodeName(bytes);
    if (QFile::encodeName(text) == bytes)
        return QUrl::fromLocalFile(text);
    return QUrl::fromEncoded("file://" + bytes.toPercentEncoding("/"), QUrl::StrictMode);
}

void copyPath(const std::string &path)
{
    auto *data = new QMimeData;
    data->setText(decoded(path));
    data->setUrls({fileUrl(path)});
    QApplication::clipboard()->setMimeData(data);
}

void openPath(const std::string &path)
{
    if (QDesktopServices::openUrl(fileUrl(path)))
        return;
    // Without a launcher the desktop says why on stderr only, and the click would seem lost.
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Open"),
                    QStringLiteral("\u201C%1\u201D could not be opened: no program to open it was found.")
                        .arg(decoded(path)),
                    QMessageBox::Ok, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void openContainingFolder(const std::string &path)
{
    const std::size_t slash = path.find_last_of('/');
    openPath(slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash));
}

bool confirmAndMoveToTrash(QWidget *parent, const TrashItem &item)
{
    if (!confirmed(parent, item))
        return false;
    const QString reason = moveMeasuredToTrash(item);
    if (reason.isEmpty())
        return true;
    tell(parent, QStringLiteral("\u201C%1\u201D was not moved to the trash: %2.\nNothing was moved or deleted.")
                     .arg(decoded(item.path), reason));
    return false;
}

platform::ItemIds idsNow(const std::string &path)
{
    try {
        const platform::MeasuredItem now = platform::measuredNow(path);
        return {now.folder, now.item};
    } catch (const platform::TrashRefusal &) {
        return {};
    }
}

QString moveMeasuredToTrash(const TrashItem &item)
{
    // The size is not measured again: the same file or folder is what the user agreed to.
    try {
        platform::moveToTrash({item.path, item.ids.folder, item.ids.item});
        return {};
    } catch (const platform::TrashRefusal &refusal) {
        return QString::fromUtf8(refusal.what());
    }
}
