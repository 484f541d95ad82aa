#pragma once

#include "engine/results/Scan.h"

#include <QJsonObject>
#include <QString>

#include <cstdio>
#include <string>
#include <vector>

struct ReportHeader {
    std::string path;
    QString filterName;
    std::string patterns;
    MeasureOptions options;
    std::string filterNameBytes; // the bytes filterName was decoded from
};

// Where bytes are not UTF-8, their decoded text cannot give them back: the object also carries
// them exactly, in hexadecimal, under key.
void addBytesUnlessText(QJsonObject &object, const QString &key, const std::string &bytes);

// The scan as one JSON object; bars in display order, and the measuring options in effect. A path,
// filter name or pattern string that is not UTF-8 also comes as its bytes in hexadecimal
// ("pathHex", "filterHex", "patternsHex", and "dataHex" in a bar).
// "unreadable" counts what could not be read, at the top and on each bar; "unreadablePaths" names
// the first of them (on a bar only when it has any), each with its reason.
QByteArray reportJson(const ReportHeader &header, const ScanResult &result);

// The title lines, then one line per bar in display order; with blockBars each bar line starts
// with a bar of block characters proportional to its value. Names are escaped for a terminal.
QByteArray reportText(const ReportHeader &header, const ScanResult &result, bool blockBars);

// One line per place the scan could not read, as "cannot read 'PATH': reason", and one for the
// rest when more could not be read than are named.
std::vector<std::string> unreadableComplaints(const Unreadable &unreadable);

// Progress on a terminal: "i of n" and the subfolder being measured, on one line that is erased
// when the scan ends.
class TerminalProgress : public ScanProgress {
public:
    explicit TerminalProgress(std::FILE *out) : m_out(out) {}
    ~TerminalProgress() override;
    void measuringBegins(const QString &titleLine, std::size_t subfolderCount) override;
    void measuringSubfolder(std::size_t index, const std::string &path) override;

private:
    std::FILE *m_out;
    std::size_t m_count = 0;
};
