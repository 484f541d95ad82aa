/*
 * Turns paths, held as the file system's bytes, into desktop actions: copying, opening, moving to
 * the trash and deleting. Both confirm-and-act functions first ask through confirmed. They then
 * pass the path with the ids recorded at measuring to the platform layer. A platform::TrashRefusal
 * or RemovalStopped is turned into a message box through tellRefused or tell. idsNow supplies ids
 * for items that were never measured. fileUrl keeps names that are not UTF-8 reachable.
 */
#include "dialogs/PathActions.h"

#include "engine/results/SizeText.h"
#include "platform/RemoveTree.h"
#include "platform/Trash.h"

#include <QAction>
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
    // For display only; every action below passes the original bytes, not this text.
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

QString lastComponent(const std::string &path)
{
    // With no slash, find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is the
    // name: "/a/b" gives "b", "b" gives "b".
    return decoded(path.substr(path.find_last_of('/') + 1));
}

void tell(QWidget *parent, const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
    // Plain text, so a file name that looks like markup shows as typed.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

QString titleOf(ItemAction action)
{
    return action == ItemAction::Trash ? QStringLiteral("Move to Trash") : QStringLiteral("Delete Permanently");
}

// Asks whether to act on item, naming it and its measured size, with Cancel the default.
bool confirmed(QWidget *parent, const TrashItem &item, ItemAction action)
{
    // The byte count is widened to long double, the type ChooseBestSizeScale takes.
    const QString size = ChooseBestSizeScale(static_cast<long double>(item.measuredBytes));
    const QString name = lastComponent(item.path);
    const QString where = action == ItemAction::Trash ? QStringLiteral(" to the trash") : QStringLiteral(" permanently");
    const QString verb = action == ItemAction::Trash ? QStringLiteral("Move") : QStringLiteral("Delete");
    // Under a filter the measured size is that of the matching files only, and the rest goes too.
    const QString question =
        !item.isFolder ? QStringLiteral("%1 the file \u201C%2\u201D (%3)%4?").arg(verb, name, size, where)
        : item.filterName.isEmpty()
            ? QStringLiteral("%1 the folder \u201C%2\u201D and everything in it (%3)%4?").arg(verb, name, size, where)
            : QStringLiteral("%1 the folder \u201C%2\u201D and everything in it%3? Its files that match the filter "
                             "\u201C%4\u201D take %5.").arg(verb, name, where, item.filterName, size);
    const QString consequence = action == ItemAction::Trash
        ? QStringLiteral("Its space comes back only when the trash is emptied.")
        : QStringLiteral("This cannot be undone.");
    QMessageBox box(action == ItemAction::Trash ? QMessageBox::Question : QMessageBox::Warning, titleOf(action),
                    question, QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(decoded(item.path) + QStringLiteral("\n\n") + consequence);
    // The accept button carries the action's own title rather than a generic Yes.
    QPushButton *act = box.addButton(titleOf(action), QMessageBox::AcceptRole);
    QPushButton *cancel = box.addButton(QMessageBox::Cancel);
    // Cancel is both the default and the escape button, so Return or Escape never act.
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    // Closing the box any way other than clicking the action button counts as a refusal.
    return box.clickedButton() == act;
}

QString counted(std::uint64_t count, const char *one, const char *many)
{
    // Only a count of 1 takes the singular: "1 file", "0 files", "3 folders".
    return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? one : many));
}

} // namespace

QUrl fileUrl(const std::string &path)
{
    // Text cannot carry a name that is not UTF-8: it would reach the file manager as U+FFFD, a
    // file that does not exist.
    const QByteArray bytes = QByteArray::fromStdString(path);
    const QString text = QFile::decodeName(bytes);
    // The bytes round-trip through decodeName and encodeName only when the text holds the name
    // exactly; otherwise the URL is built from the raw bytes.
    if (QFile::encodeName(text) == bytes)
        return QUrl::fromLocalFile(text);
    // "/" is left unencoded so that the separators stay separators, while every other byte that
    // needs it becomes %XX.
    return QUrl::fromEncoded("file://" + bytes.toPercentEncoding("/"), QUrl::StrictMode);
}

void copyPath(const std::string &path)
{
    // setMimeData hands this object to the clipboard, which owns it from then on.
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
    // "/a/b" opens "/a"; "/a" (slash at 0) and a path with no slash both open "/".
    openPath(slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash));
}

bool confirmAndMoveToTrash(QWidget *parent, const TrashItem &item)
{
    if (!confirmed(parent, item, ItemAction::Trash))
        return false;
    // Uses the ids recorded when the item was measured, so a different item now at the path is not
    // taken.
    const QString reason = moveMeasuredToTrash(item);
    if (reason.isEmpty())
        return true;
    tellRefused(parent, ItemAction::Trash, item.path, reason);
    return false;
}

void tellRefused(QWidget *parent, ItemAction action, const std::string &path, const QString &reason)
{
    tell(parent, titleOf(action),
         action == ItemAction::Trash
             ? QStringLiteral("\u201C%1\u201D was not moved to the trash: %2.\nNothing was moved or deleted.")
                   .arg(decoded(path), reason)
             : QStringLiteral("\u201C%1\u201D was not deleted: %2.\nNothing was deleted.").arg(decoded(path), reason));
}

QKeySequence deleteKeys()
{
    return QKeySequence(Qt::SHIFT | Qt::Key_Delete);
}

QAction *withDeleteKeys(QAction *action)
{
    action->setShortcut(deleteKeys());
    return action;
}

bool confirmAndDelete(QWidget *parent, const TrashItem &item)
{
    if (!confirmed(parent, item, ItemAction::Delete))
        return false;
    try {
        // The recorded ids restrict the removal to the item that was measured.
        platform::removeMeasured({item.path, item.ids.folder, item.ids.item});
        return true;
    } catch (const platform::TrashRefusal &refusal) {
        tellRefused(parent, ItemAction::Delete, item.path, QString::fromUtf8(refusal.what()));
        return false;
    } catch (const platform::RemovalStopped &stopped) {
        // Nothing was removed only when both counts are zero.
        const bool none = stopped.removed.files == 0 && stopped.removed.folders == 0;
        tell(parent, titleOf(ItemAction::Delete),
             QStringLiteral("Deleting \u201C%1\u201D stopped at \u201C%2\u201D: %3.\n").arg(decoded(item.path), decoded(stopped.at),
                                                                                   QString::fromUtf8(stopped.what()))
                 + (none ? QStringLiteral("Nothing was deleted.")
                         : QStringLiteral("Deleted: %1 and %2. Not deleted: \u201C%3\u201D and what remains in \u201C%4\u201D.")
                               .arg(counted(stopped.removed.files, "file", "files"),
                                    counted(stopped.removed.folders, "folder", "folders"), decoded(stopped.at),
                                    decoded(item.path))));
        // True when anything went, even though the removal stopped, since the item has then
        // changed on disk.
        return !none;
    }
}

platform::ItemIds idsNow(const std::string &path)
{
    try {
        const platform::MeasuredItem now = platform::measuredNow(path);
        // Only the folder and item ids of the measured item are kept.
        return {now.folder, now.item};
    } catch (const platform::TrashRefusal &) {
        return {};
    }
}

QString moveMeasuredToTrash(const TrashItem &item)
{
    // The size is not measured again: the same file or folder is what the user agreed to.
    try {
        // Only TrashRefusal is caught here; any other exception reaches the caller.
        platform::moveToTrash({item.path, item.ids.folder, item.ids.item});
        return {};
    } catch (const platform::TrashRefusal &refusal) {
        // Callers read an empty text as success, so a refusal must always carry its reason.
        return QString::fromUtf8(refusal.what());
    }
}
