/*
 * Turns rows of mounted file systems and their space into an aligned text table or a JSON
 * document, and lists those whose space was not learned. devicesText first gathers every cell as a
 * string, with the heading as line zero and a reason kept beside each line. It then measures each
 * column's widest cell and pads in a second pass. Names are escaped for a terminal in the text and
 * decoded as UTF-8 in the JSON, where addBytesUnlessText is also given each raw mount point and
 * device name.
 */
#include "cli/DeviceReport.h"

#include "cli/ReportOutput.h"
#include "cli/TerminalText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <array>

namespace {

// Columns is the number of cells in a line; FirstNumber is the index of Size, where right
// alignment begins and where a reason takes the place of the numbers.
constexpr std::size_t Columns = 7;
constexpr std::size_t FirstNumber = 3; // size, used, free and the share are right-aligned

QString shown(const std::string &bytes)
{
    return QString::fromStdString(escapedForTerminal(bytes));
}

// QString::fromUtf8 replaces byte sequences that are not UTF-8, so names like that reach the JSON
// altered here.
QString decoded(const std::string &bytes)
{
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

} // namespace

QByteArray devicesText(const std::vector<DeviceRow> &rows)
{
    using Line = std::array<QString, Columns>;
    std::vector<Line> lines;
    // The heading's empty reason pushed below keeps reasons[i] paired with lines[i].
    std::vector<QString> reasons; // beside a line whose space is not known, in place of the numbers
    lines.push_back({QStringLiteral("Mounted on"), QStringLiteral("Type"), QStringLiteral("Device"),
                     QStringLiteral("Size"), QStringLiteral("Used"), QStringLiteral("Free"), QStringLiteral("Use%")});
    reasons.emplace_back();
    for (const DeviceRow &row : rows) {
        // On a row that is not Answered, cells 3 to 6 stay empty, so they widen no column.
        Line line = {shown(row.mount.mountPoint), shown(row.mount.type), shown(row.mount.source)};
        if (row.answer.state == platform::SpaceAnswer::Answered) {
            line[3] = spaceBytesText(row.answer.space.size);
            line[4] = spaceBytesText(row.answer.space.used);
            line[5] = spaceBytesText(row.answer.space.free);
            line[6] = QString::number(platform::usedPercent(row.answer.space)) + QLatin1Char('%');
        }
        lines.push_back(line);
        reasons.push_back(unansweredReason(row.answer));
    }
    // The widths include the heading, so the first column is never narrower than "Mounted on", 10
    // characters.
    std::array<qsizetype, Columns> widths = {};
    for (const Line &line : lines) {
        for (std::size_t c = 0; c < Columns; ++c)
            widths[c] = std::max(widths[c], line[c].size());
    }
    QString text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        QString out;
        for (std::size_t c = 0; c < Columns; ++c) {
            if (c > 0)
                out += QStringLiteral("  ");
            // A non-empty reason ends the line after the device column: it follows the usual two
            // spaces, is not padded, and the number cells are skipped.
            if (c == FirstNumber && !reasons[i].isEmpty()) {
                out += reasons[i];
                break;
            }
            // Names are left-aligned and numbers right-aligned; with widths[6] == 4, "7%" becomes
            // "  7%".
            out += c >= FirstNumber ? lines[i][c].rightJustified(widths[c]) : lines[i][c].leftJustified(widths[c]);
        }
        // Trailing padding is removed, for example the blank number cells of an unanswered row
        // whose reason is empty.
        while (out.endsWith(QLatin1Char(' ')))
            out.chop(1);
        text += out + QLatin1Char('\n');
    }
    return text.toUtf8();
}

QByteArray devicesJson(const std::vector<DeviceRow> &rows)
{
    QJsonArray devices;
    for (const DeviceRow &row : rows) {
        QJsonObject o{{QStringLiteral("mountPoint"), decoded(row.mount.mountPoint)},
                      {QStringLiteral("type"), decoded(row.mount.type)},
                      {QStringLiteral("device"), decoded(row.mount.source)}};
        addBytesUnlessText(o, QStringLiteral("mountPointHex"), row.mount.mountPoint);
        addBytesUnlessText(o, QStringLiteral("deviceHex"), row.mount.source);
        if (row.answer.state == platform::SpaceAnswer::Answered) {
            // Sizes are unsigned 64-bit but stored as qint64, so each is capped at INT64_MAX
            // instead of wrapping to a negative value.
            o.insert(QStringLiteral("size"), static_cast<qint64>(std::min<std::uint64_t>(row.answer.space.size, INT64_MAX)));
            o.insert(QStringLiteral("used"), static_cast<qint64>(std::min<std::uint64_t>(row.answer.space.used, INT64_MAX)));
            o.insert(QStringLiteral("free"), static_cast<qint64>(std::min<std::uint64_t>(row.answer.space.free, INT64_MAX)));
            o.insert(QStringLiteral("usedPercent"), platform::usedPercent(row.answer.space));
        } else {
            // An unanswered device carries this key instead of size, used, free and usedPercent,
            // so a reader can tell the two cases apart by key.
            o.insert(QStringLiteral("unanswered"), unansweredReason(row.answer));
        }
        devices.append(o);
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("devices"), devices}}).toJson(QJsonDocument::Indented);
}

// row.asked is the path as it was given, so each complaint names what the user typed, not the
// mount point found for it.
std::vector<std::string> unansweredComplaints(const std::vector<DeviceRow> &rows)
{
    std::vector<std::string> lines;
    for (const DeviceRow &row : rows) {
        if (row.answer.state != platform::SpaceAnswer::Answered)
            lines.push_back(row.asked + ": " + unansweredReason(row.answer).toStdString());
    }
    return lines;
}
