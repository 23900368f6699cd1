#pragma once

#include <QByteArray>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>
#include <optional>

#include "Peers.h"
#include "Waits.h"

// A CUPS scheduler of the test's own, with its configuration, spool and
// logs in a temporary folder and a local socket, serving one PDF queue
// (cups-pdf) that is its default destination. cups-pdf writes each job as a
// PDF file into the job owner's folder that its configuration names (~/PDF).
//
// start() points this process's CUPS client (Qt's print support) at the
// scheduler, with client settings of its own (no lpoptions of the user's or
// the machine's), so it must run before the process first touches a printer;
// stop() gives the process its environment back.
class CupsFixture {
public:
    CupsFixture();
    ~CupsFixture();
    CupsFixture(const CupsFixture&) = delete;
    CupsFixture& operator=(const CupsFixture&) = delete;

    // Starts the scheduler and the queue; false with failure() telling why.
    bool start();
    void stop();
    QString failure() const { return m_failure; }

    QString queue() const { return QStringLiteral("TolvanerPDF"); }
    QString outputDir() const { return m_outputDir; }

    // Waits until the queue has finished every job and cups-pdf wrote PDF
    // files whose names hold `token` (a word of the job's title); returns
    // them, oldest first, or none when the limit (one only a hang reaches)
    // ran out.
    QStringList waitForOutput(const QString& token, int timeoutMs = Waits::kHangMs);

    // The sheets CUPS counted for each finished job of the queue (pages
    // times copies), from its page log, oldest first.
    QList<int> sheetsPerJob() const;

private:
    bool run(const QString& program, const QStringList& args, QByteArray* out = nullptr);
    bool findOutputDir();

    QTemporaryDir m_dir;
    QProcess m_cupsd;
    QString m_failure;
    QString m_outputDir;
    // The variables start() set, with the values they had (none: unset).
    QMap<QByteArray, std::optional<QByteArray>> m_savedEnv;
};

// Starts the fixture or ends the test: a skip with the reason, or a failure
// when the environment requires the peer (CI).
#define TOLVANER_START_CUPS(fixture) \
    TOLVANER_PEER_NEEDED((fixture).start(), "cupsd: " + (fixture).failure())
