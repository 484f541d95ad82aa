/*
 * Turns the file types a scan found into the bar-and-title shape that folder scans use. The title
 * lines are built the same way as for a folder scan. Then each row of found.types becomes one bar,
 * in the order the rows are given. fileTypeText names a row, and decoded turns raw name bytes into
 * a QString through QFile::decodeName. Size and share text come from ChooseBestSizeScale and
 * shareText.
 */
#include "engine/results/FileTypesScan.h"

#include "engine/results/SizeText.h"

#include <QFile>

namespace {

QString decoded(const std::string &bytes)
{
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

} // namespace

QString fileTypeText(const FileTypeRow &row)
{
    switch (row.kind) {
    case FileTypeRow::NoExtension:
        return QStringLiteral("(no extension)");
    case FileTypeRow::OtherTypes:
        return QStringLiteral("(other types)");
    default:
        // Only rows of neither special kind reach here, so the raw type bytes are decoded as the
        // name.
        return decoded(row.type);
    }
}

ScanResult fileTypesAsScan(const MeasureRequest &request, const FileTypesResult &found)
{
    ScanResult result;
    result.total = found.total;
    result.unreadable = found.unreadable;
    result.cancelled = found.cancelled;
    result.title = {decoded(request.folder()), filterTitleLine(request),
                    QStringLiteral("Total Size: ") + ChooseBestSizeScale(static_cast<long double>(found.total))};
    if (found.cancelled)
        result.title << QStringLiteral("Cancelled");
    for (const FileTypeRow &row : found.types) {
        // Sums each row's file count, so fileCount counts files, not types.
        result.fileCount += row.files;
        QString name = fileTypeText(row);
        // Spellings are shown only when there are several, or the single one differs from the
        // type. For example, type "jpg" with spellings {"JPG"} becomes "jpg (JPG)". Spellings
        // {"jpg", "JPG"} with allSpellings false become "jpg (jpg, JPG, ...)".
        if (row.spellings.size() > 1 || (row.spellings.size() == 1 && row.spellings.front() != row.type)) {
            QStringList spellings;
            for (const std::string &spelling : row.spellings)
                spellings << decoded(spelling);
            name += QStringLiteral(" (") + spellings.join(QStringLiteral(", "))
                    + (row.allSpellings ? QString() : QStringLiteral(", ...")) + QLatin1Char(')');
        }
        ScanBar bar;
        bar.sizeColumn = ChooseBestSizeScale(static_cast<long double>(row.bytes)) + barSeparator;
        bar.label = bar.sizeColumn + name
                    + (row.files == 1 ? QStringLiteral(" \u00B7 1 file") : QStringLiteral(" \u00B7 %1 files").arg(row.files))
                    + QStringLiteral(" \u00B7 ") + shareText(row.bytes, found.total);
        bar.value = static_cast<double>(row.bytes);
        bar.bytes = row.bytes;
        bar.files = row.files;
        // The data is the bare type bytes, not the decorated name shown in the label.
        bar.stringData = row.type;
        result.bars.push_back(std::move(bar));
    }
    return result;
}
