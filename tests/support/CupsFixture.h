#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

#include "Peers.h"

// A CUPS scheduler of the test's own, with its configuration, spool and
// logs in a temporary folder and a local socket, serving one PDF queue
// (cups-pdf) that is its default destination. cups-pdf writes each job as a
// PDF file into the job owner's folder that its configuration names (~/PDF).
//
// start() points this process's CUPS client (Qt's print support) at the
// scheduler, so it must run before the process first touches a printer.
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

    // Waits until the queue has finished every job, then returns the PDF
    // files cups-pdf wrote whose names hold `token` (a word of the job's
    // title), oldest first.
    QStringList waitForOutput(const QString& token, int timeoutMs = 90000);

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
};

// Starts the fixture or ends the test: a skip with the reason, or a failure
// when the environment requires the peer (CI).
#define TOLVANER_START_CUPS(fixture) \
    TOLVANER_PEER_NEEDED((fixture).start(), "cupsd: " + (fixture).failure())
