#pragma once

#include <QProcessEnvironment>
#include <QStringList>

// Turns off the exit-time leak check of a sanitizer build in a child's environment, keeping the
// other sanitizer options.
inline void withoutLeakCheck(QProcessEnvironment &env)
{
    QStringList asan = env.value(QStringLiteral("ASAN_OPTIONS")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    asan << QStringLiteral("detect_leaks=0");
    env.insert(QStringLiteral("ASAN_OPTIONS"), asan.join(QLatin1Char(':')));
}
