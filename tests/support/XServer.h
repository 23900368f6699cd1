#pragma once

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

// An X server of the test's own (Xvfb), for what only a real window system
// shows: which windows a process has on screen, and which stands over which.
// Needs Xvfb and xwininfo (x11-utils); running() says whether it started.
class XServer {
public:
    XServer() {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("xwininfo")).isEmpty())
            return;
        // It picks a free display and writes its number on stdout when ready.
        server_.start(QStringLiteral("Xvfb"),
                      {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                       QStringLiteral("0"), QStringLiteral("800x600x24"),
                       QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        QElapsedTimer timer;
        timer.start();
        while (!server_.canReadLine() && server_.state() != QProcess::NotRunning &&
               timer.elapsed() < kWaitMs)
            server_.waitForReadyRead(100);
        if (server_.canReadLine())
            display_ = u':' + QString::fromLatin1(server_.readLine()).trimmed();
    }
    ~XServer() {
        if (server_.state() == QProcess::NotRunning) return;
        server_.terminate();
        if (!server_.waitForFinished(kWaitMs)) server_.kill();
        server_.waitForFinished(kWaitMs);
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool running() const { return !display_.isEmpty(); }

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
    static constexpr int kWaitMs = 10000;

    QString info(const QStringList& args) const {
        QProcess p;
        p.start(QStringLiteral("xwininfo"),
                QStringList{QStringLiteral("-display"), display_} + args);
        p.waitForFinished(kWaitMs);
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    QProcess server_;
    QString display_;
};
