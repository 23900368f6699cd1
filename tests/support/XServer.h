#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include "Waits.h"

// An X server of the test's own (Xvfb), for what only a real window system
// shows: which windows a process has on screen, and which stands over which.
// Needs Xvfb and xwininfo (x11-utils); running() says whether it started,
// failure() why not.
class XServer {
public:
    XServer() {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("xwininfo")).isEmpty()) {
            failure_ = QStringLiteral("Xvfb and xwininfo (x11-utils) are needed");
            return;
        }
        // It picks a display that is free and writes its number on stdout once
        // it accepts clients, so nobody has to knock to see whether it is up.
        // It keeps running when its last client leaves: without -noreset a
        // server whose only client (an xwininfo) ends resets and drops the
        // program that is still connecting.
        server_.setProcessChannelMode(QProcess::SeparateChannels);
        server_.start(
            QStringLiteral("Xvfb"),
            {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"),
             QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("800x600x24"),
             QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        while (!server_.canReadLine() && server_.state() != QProcess::NotRunning &&
               server_.waitForReadyRead(Waits::kHangMs)) {
        }
        if (server_.canReadLine()) {
            display_ = u':' + QString::fromLatin1(server_.readLine()).trimmed();
            return;
        }
        failure_ = server_.state() == QProcess::NotRunning
                       ? QStringLiteral("Xvfb ended without a display: ") +
                             QString::fromLocal8Bit(server_.readAllStandardError()).trimmed()
                       : QStringLiteral("Xvfb did not name its display in %1 s")
                             .arg(Waits::kHangMs / 1000);
    }
    ~XServer() {
        if (server_.state() == QProcess::NotRunning) return;
        server_.terminate();
        if (!server_.waitForFinished(Waits::kHangMs)) server_.kill();
        server_.waitForFinished(Waits::kHangMs);
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool running() const { return !display_.isEmpty(); }
    // Why it is not running.
    QString failure() const { return failure_; }

    // The system's environment with this display, for a Qt program to use it.
    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display_);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        return env;
    }

    // Titles of the top-level windows, the one in front first.
    QStringList stacking() const {
        QStringList titles;
        static const QRegularExpression titled(QStringLiteral("^\\s*0x[0-9a-f]+ \"([^\"]*)\""));
        for (const QString& line :
             info({QStringLiteral("-root"), QStringLiteral("-children")}).split(u'\n'))
            if (const auto m = titled.match(line); m.hasMatch()) titles << m.captured(1);
        return titles;
    }

    // Whether a top-level window with this title is mapped and on screen.
    bool showsWindow(const QString& title) const {
        return info({QStringLiteral("-name"), title}).contains(QLatin1String("IsViewable"));
    }

private:
    // What xwininfo tells; empty when it could not tell (no such window).
    QString info(const QStringList& args) const {
        QProcess p;
        p.start(QStringLiteral("xwininfo"),
                QStringList{QStringLiteral("-display"), display_} + args);
        if (const QString why = Waits::ended(p); !why.isEmpty()) qWarning("%s", qPrintable(why));
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    QProcess server_;
    QString display_;
    QString failure_;
};
