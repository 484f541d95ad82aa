/*
 * Collects mounted file systems with the space each reports, and writes that space for the report.
 * deviceOverview takes the data mounts, ordered against the home folder, and asks all of them for
 * space at once within a time limit. devicesHolding asks each given path and matches it to the
 * mount that holds it, keeping a path that fails as a row of its own. spaceColumn and freeText
 * fall back to unansweredReason when a space is not Answered.
 */
#include "engine/results/DeviceOverview.h"

#include "engine/results/SizeText.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstring>

std::vector<DeviceRow> deviceOverview(std::chrono::milliseconds limit)
{
    // The home path is encoded as file-name bytes to compare with mount points.
    const std::string home = QFile::encodeName(QDir::homePath()).toStdString();
    std::vector<platform::MountEntry> mounts = platform::dataMounts(platform::readMountTable(), home);
    std::vector<std::string> asked;
    for (const platform::MountEntry &mount : mounts)
        asked.push_back(mount.mountPoint);
    const std::vector<platform::SpaceAnswer> answers = platform::askDiskSpaces(asked, limit);
    std::vector<DeviceRow> rows;
    // Answers come back in the order asked, so row i pairs mount i with answer i.
    for (std::size_t i = 0; i < mounts.size(); ++i)
        rows.push_back({std::move(mounts[i]), answers[i], asked[i]});
    return rows;
}

std::vector<DeviceRow> devicesHolding(const std::vector<std::string> &paths, std::chrono::milliseconds limit)
{
    const std::vector<platform::MountEntry> table = platform::readMountTable();
    // Every path is asked, so that one that names nothing is said even where another path of the
    // same file system came first.
    const std::vector<platform::SpaceAnswer> answers = platform::askDiskSpaces(paths, limit);
    std::vector<DeviceRow> rows;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (answers[i].state == platform::SpaceAnswer::Failed) {
            // Not a file system's fault, most often: the path names nothing.
            rows.push_back({{{}, {}, paths[i], {}, {}}, answers[i], paths[i]});
            continue;
        }
        std::optional<platform::MountEntry> holding = platform::mountHolding(table, paths[i]);
        // A path that no mount in the table holds gives no row.
        if (!holding)
            continue;
        const bool answered = answers[i].state == platform::SpaceAnswer::Answered;
        const bool seen = std::any_of(rows.begin(), rows.end(), [&](const DeviceRow &row) {
            return row.mount.mountPoint == holding->mountPoint && row.mount.device == holding->device;
        });
        // A mount already listed is added again only when this answer failed to come back, so its
        // reason still shows.
        if (!answered || !seen)
            rows.push_back({std::move(*holding), answers[i], paths[i]});
    }
    return rows;
}

QString spaceBytesText(std::uint64_t bytes)
{
    return ChooseBestSizeScale(static_cast<long double>(bytes));
}

QString unansweredReason(const platform::SpaceAnswer &answer)
{
    switch (answer.state) {
    case platform::SpaceAnswer::Answered:
        return {};
    case platform::SpaceAnswer::NotAnswering:
        return QStringLiteral("not answering");
    case platform::SpaceAnswer::Failed:
        break;
    }
    // Failed, or any state not handled above, is told by the error number the answer carries.
    return QString::fromLocal8Bit(std::strerror(answer.error));
}

QString spaceColumn(const platform::SpaceAnswer &answer)
{
    if (answer.state != platform::SpaceAnswer::Answered)
        return unansweredReason(answer);
    return spaceBytesText(answer.space.used) + QStringLiteral(" of ") + spaceBytesText(answer.space.size);
}

QString freeText(const platform::SpaceAnswer &answer)
{
    if (answer.state != platform::SpaceAnswer::Answered)
        return unansweredReason(answer);
    return QStringLiteral("%1 free, %2% used").arg(spaceBytesText(answer.space.free)).arg(platform::usedPercent(answer.space));
}

double usedShare(const platform::SpaceAnswer &answer)
{
    // Whole is used plus free, not size, so used 42 and free 58 give 0.42, matching the used
    // percent.
    const long double whole = static_cast<long double>(answer.space.used) + static_cast<long double>(answer.space.free);
    // An unanswered space, or one with nothing used or free, gives 0 rather than a division by
    // zero.
    if (answer.state != platform::SpaceAnswer::Answered || whole <= 0)
        return 0.0;
    return static_cast<double>(static_cast<long double>(answer.space.used) / whole);
}
