#include "dialogs/NameOrder.h"

#include <QCollator>
#include <QLocale>

#include <string_view>

namespace {

QCollator nameCollator()
{
    // Qt's collator compares code points in the C locale, numbers as text; English has the
    // common root collation.
    QCollator collator(QLocale().language() == QLocale::C ? QLocale(QLocale::English) : QLocale());
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    return collator;
}

} // namespace

int compareNames(const QString &a, QByteArrayView aBytes, const QString &b, QByteArrayView bBytes)
{
    // A collator must not be shared between threads, and the folder tree lists on its own.
    thread_local const QCollator collator = nameCollator();
    if (const int collated = collator.compare(a, b))
        return collated;
    if (const int exact = QString::compare(a, b, Qt::CaseSensitive))
        return exact;
    return std::string_view(aBytes.data(), static_cast<std::size_t>(aBytes.size()))
        .compare(std::string_view(bBytes.data(), static_cast<std::size_t>(bBytes.size())));
}
