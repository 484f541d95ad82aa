#pragma once

#include "platform/FolderChain.h"

#include <QString>
#include <QUrl>

#include <cstdint>
#include <string>

class QAction;
class QKeySequence;
class QWidget;

// What the user can do with a file or folder that a list or a bar shows. Paths are the bytes
// the file system gave, so names that are not UTF-8 reach the right item.

// A file URL for path, percent-encoded from its bytes.
QUrl fileUrl(const std::string &path);

// Puts path on the clipboard as text and as a file URL, for file managers.
void copyPath(const std::string &path);

// Opens path as the desktop does: a folder in the file manager, a file in its application. When
// the desktop cannot, a message over the active window names the path.
void openPath(const std::string &path);

// Opens the folder that holds path in the file manager.
void openContainingFolder(const std::string &path);

// Something the user measured and may move to the trash or delete.
struct TrashItem {
    std::string path;
    bool isFolder = false;
    std::int64_t measuredBytes = 0;
    // The filter a folder was measured with; empty when it counted all files.
    QString filterName;
    // Which item was measured and in which folder: nothing else is moved or deleted.
    platform::ItemIds ids;
};

enum class ItemAction { Trash, Delete };

// Asks whether to move item to the trash (Cancel is the default) and does so. Returns true only
// when the item is in the trash; a refusal is shown with its reason, and then nothing has been
// moved or deleted.
bool confirmAndMoveToTrash(QWidget *parent, const TrashItem &item);

// Asks whether to delete item for good, saying that it cannot be undone (Cancel is the default),
// and deletes it. Returns whether anything was removed; a refusal, or a removal stopped part way,
// is shown with its reason and what was removed and what was not.
bool confirmAndDelete(QWidget *parent, const TrashItem &item);

// The keys of Delete Permanently, Shift+Delete, shown beside the item in its menu.
QKeySequence deleteKeys();
QAction *withDeleteKeys(QAction *action);

// Says that the item at path was left as it was, and why.
void tellRefused(QWidget *parent, ItemAction action, const std::string &path, const QString &reason);

// Moves item to the trash unasked: the reason it was refused, or nothing once it is there.
QString moveMeasuredToTrash(const TrashItem &item);

// The ids of what path names now, for an item shown but never measured (a folder of the tree),
// taken when it is offered, so that the move finds the same one; none when it cannot be reached
// without following a link, and then the move is refused.
platform::ItemIds idsNow(const std::string &path);
