#pragma once

#include <QProcess>
#include <QString>

// How long the tests wait. Every wait ends on what it observes; its limit is
// there only to turn a hang into a failure that says what never came, so it
// is one that a busy machine (a loaded disk, several builds) never reaches.
namespace Waits {

// For another process or a server to do its part: start, answer, end.
inline constexpr int kHangMs = 120000;

// Waits for a started process to end, whatever its exit code. Empty when it
// ended by itself; otherwise why not: it never started, it still ran at the
// limit (then it is killed), or it crashed.
inline QString ended(QProcess& p, int limitMs = kHangMs) {
    const QString name = p.program();
    if (p.state() == QProcess::Starting) p.waitForStarted(limitMs);
    if (p.state() == QProcess::NotRunning && p.error() == QProcess::FailedToStart)
        return QStringLiteral("%1 did not start: %2").arg(name, p.errorString());
    if (p.state() != QProcess::NotRunning && !p.waitForFinished(limitMs)) {
        p.kill();
        p.waitForFinished(limitMs);
        return QStringLiteral("%1 still ran after %2 s, killed").arg(name).arg(limitMs / 1000);
    }
    if (p.exitStatus() != QProcess::NormalExit)
        return QStringLiteral("%1 crashed: %2")
            .arg(name, QString::fromLocal8Bit(p.readAllStandardError()).trimmed());
    return {};
}

// The same, and it must end with exit code 0: otherwise the code and what it
// wrote on its error output.
inline QString succeeded(QProcess& p, int limitMs = kHangMs) {
    if (QString why = ended(p, limitMs); !why.isEmpty()) return why;
    if (p.exitCode() != 0)
        return QStringLiteral("%1 ended with exit code %2: %3")
            .arg(p.program())
            .arg(p.exitCode())
            .arg(QString::fromLocal8Bit(p.readAllStandardError()).trimmed());
    return {};
}

}  // namespace Waits
