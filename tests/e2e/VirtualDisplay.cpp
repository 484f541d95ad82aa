/*
 * Starts one Xvfb per object, learns its display number from the line it prints, and stops the
 * process in the destructor.
 */
#include "VirtualDisplay.h"

#include <QDeadlineTimer>

VirtualDisplay::VirtualDisplay()
{
    // With -displayfd the server takes the first free display number and writes it to stdout
    // once it accepts connections.
    m_server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                            QStringLiteral("0"), QStringLiteral("800x600x24"), QStringLiteral("-nolisten"),
                                            QStringLiteral("tcp")});
    QByteArray announced;
    const QDeadlineTimer deadline(60000);
    // Collects stdout until a full line arrives, 60 s pass or Xvfb exits, whichever comes first;
    // each round blocks at most 1 s.
    while (!announced.contains('\n') && !deadline.hasExpired() && m_server.state() != QProcess::NotRunning) {
        m_server.waitForReadyRead(1000);
        announced += m_server.readAllStandardOutput();
    }
    // Without a newline, m_name stays empty, which is what callers test for.
    if (announced.contains('\n'))
        m_name = QLatin1Char(':') + QString::fromLatin1(announced.trimmed());
}

VirtualDisplay::~VirtualDisplay()
{
    if (m_server.state() == QProcess::NotRunning)
        return;
    // Asks politely first; only a server still running after 10 s is killed.
    m_server.terminate();
    if (!m_server.waitForFinished(10000)) {
        m_server.kill();
        m_server.waitForFinished(10000);
    }
}
