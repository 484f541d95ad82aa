/*
 * Formats byte counts and percentages for display. ChooseBestSizeScale divides by the largest
 * power of 1024 the value reaches. It then rounds once, through roundedHundredths, to a whole
 * count of hundredths. It splits that count into a whole part and two-digit cents, so no later
 * formatting step rounds again.
 */
#include "engine/results/SizeText.h"

#include "platform/LastFunctionName.h"

#include <QLocale>

#include <cmath>

namespace {

// Rounds once, half away from zero, to two decimals or to eight significant digits, whichever
// keeps fewer digits; returns the number in hundredths, a whole number.
long double roundedHundredths(long double number)
{
    const long double magnitude = std::fabs(number);
    int integerDigits = 1;
    for (long double limit = 10.0L; magnitude >= limit; limit *= 10.0L)
        ++integerDigits;
    // Example: 3.14159 has 1 integer digit, so decimals is 2 and it gives 314 hundredths.
    // 123456789 has 9 digits, so decimals is -1: it rounds to 12345679 tens, giving 1234567900 ×
    // 100 hundredths.
    const int decimals = std::min(2, 8 - integerDigits);
    return std::round(number * std::pow(10.0L, decimals)) * std::pow(10.0L, 2 - decimals);
}

} // namespace

QString ChooseBestSizeScale(long double bytes)
{
    LastFunctionName = "ChooseBestSizeScale";
    const char *unit = "Bytes";
    long double number = bytes;
    // Example: 1536 bytes falls in the Kb branch as 1.5, and is shown as "1.50 Kb".
    if (bytes >= 1073741824.0L) {
        unit = "Gb";
        number = bytes / 1073741824.0L;
    } else if (bytes >= 1048576.0L) {
        unit = "Mb";
        number = bytes / 1048576.0L;
    } else if (bytes >= 1024.0L) {
        unit = "Kb";
        number = bytes / 1024.0L;
    }
    const long double hundredths = roundedHundredths(number);
    const bool negative = hundredths < 0;
    const long double whole = std::floor(std::fabs(hundredths) / 100.0L);
    const long double cents = std::fabs(hundredths) - whole * 100.0L; // exact: both are whole
    QString text = negative ? QStringLiteral("-") : QString();
    text += QString::number(static_cast<double>(whole), 'f', 0);
    text += QLocale().decimalPoint();
    // Cents are always two digits, zero-padded: 5 hundredths prints as "05".
    text += QStringLiteral("%1").arg(static_cast<int>(std::llround(cents)), 2, 10, QLatin1Char('0'));
    return text + QLatin1Char(' ') + QLatin1String(unit);
}

QString shareText(std::int64_t part, std::int64_t whole)
{
    // A whole of zero or less gives 0.0 rather than dividing by it. A part of 1 of 8 gives 12.5,
    // shown as "12.5 %" with the locale's separator.
    const double share = whole > 0 ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0.0;
    return QLocale().toString(share, 'f', 1) + QStringLiteral(" %");
}
