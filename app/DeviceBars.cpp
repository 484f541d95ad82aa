/*
 * Builds the devices view's text from a mount and its space answer: each bar's caption, fill, hint
 * and click data, and a folder's status line. System byte strings are decoded as file names for
 * display.
 */
#include "app/DeviceBars.h"

#include <QFile>

namespace {

QString decoded(const std::string &bytes)
{
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

QString kind(const DeviceRow &row)
{
    // Type comes first, then source: a row with type ext4 and source /dev/sda1 reads "ext4 on
    // /dev/sda1".
    return decoded(row.mount.type) + QStringLiteral(" on ") + decoded(row.mount.source);
}

} // namespace

QString placeCaption(const std::string &place)
{
    return place == DevicesPlace ? QStringLiteral("Devices") : decoded(place);
}

QStringList devicesTitle()
{
    return {QStringLiteral("Double click a location on the left"),
            QStringLiteral("or click a file system below to measure it")};
}

DeviceBar deviceBar(const DeviceRow &row)
{
    // Free space appears in the label, and used-of-size in the hint, only when the space was
    // answered; otherwise the hint gives the reason.
    const bool answered = row.answer.state == platform::SpaceAnswer::Answered;
    DeviceBar bar;
    bar.sizeColumn = spaceColumn(row.answer) + barSeparator;
    const QString dot = QStringLiteral("   \u00B7   ");
    bar.label = bar.sizeColumn + decoded(row.mount.mountPoint) + dot
                + (answered ? freeText(row.answer) + dot : QString()) + kind(row);
    bar.value = usedShare(row.answer);
    // Raw bytes, not the decoded label text, so a mount point whose name does not decode still
    // measures the right path.
    bar.data = QByteArray::fromStdString(row.mount.mountPoint);
    QStringList hint{decoded(row.mount.mountPoint), kind(row)};
    if (answered) {
        hint << QStringLiteral("%1 used of %2, %3")
                    .arg(spaceBytesText(row.answer.space.used),
                         spaceBytesText(row.answer.space.size), freeText(row.answer));
    } else {
        hint << QStringLiteral("Its space is not known: %1").arg(unansweredReason(row.answer));
    }
    hint << QStringLiteral("Click to measure it");
    bar.hint = hint.join(QLatin1Char('\n'));
    return bar;
}

QString diskSpaceLine(const DeviceRow &row)
{
    const QString where = decoded(row.mount.mountPoint) + QStringLiteral(" (") + kind(row) + QStringLiteral(")");
    if (row.answer.state != platform::SpaceAnswer::Answered)
        return QStringLiteral("On %1: the space is not known, %2").arg(where, unansweredReason(row.answer));
    return QStringLiteral("On %1: %2 free of %3")
        .arg(where, spaceBytesText(row.answer.space.free),
             spaceBytesText(row.answer.space.size));
}

QString otherFileSystemNote(const ScanBar &bar)
{
    // Device 0 on both sides means no id was read, so there is no note; there is none for equal
    // devices or for the loose files bar either.
    const bool known = bar.ids.folder.device != 0 || bar.ids.item.device != 0;
    if (!known || bar.ids.folder.device == bar.ids.item.device || looseFilesFolder(bar.stringData))
        return {};
    return QStringLiteral("On another file system than the folder on show");
}
