#pragma once

#include <QByteArray>
#include <QString>

#include <string>

// One Name=Patterns entry as the editor shows it.
struct FilterEntryText {
    QString name;
    QString patterns;
};

// The name is the text before the first "=", the patterns all after it. An entry without "="
// has an empty name and shows its whole text as patterns, so nothing of it is hidden.
FilterEntryText splitFilterEntry(const QByteArray &entry);

std::string joinFilterEntry(const QString &name, const QString &patterns);
