// Packing and upload of the send, each against its OpenSSH / Info-ZIP peer
// measured in the same run on the same 20 MB file.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

#include "Timing.h"
#include "shell/ArchivePacker.h"
#include "shell/SendNames.h"
#include "shell/SftpUploader.h"
#include "support/SshdFixture.h"

namespace {

// Each figure below is the best of this many runs.
constexpr int kRuns = 3;

// Like a database file: runs of repeated record text between random bytes.
QByteArray databaseLike(int size) {
    // The fixed seed gives the same bytes on every run, so archive sizes stay comparable.
    QRandomGenerator gen(20);
    QByteArray data;
    data.reserve(size + 256);
    while (data.size() < size) {
        data += "12345678;ALUMNO;APELLIDO;NOMBRE;6;A;X;";
        for (int i = 0; i < 48; ++i) data += char(gen.bounded(256));
    }
    data.resize(size);
    return data;
}

// Best of kRuns, in seconds.
double best(const std::function<void()>& body) { return Timing::best(kRuns, body); }

// Returns true only on a normal exit with code 0. A non-zero exit also prints the tool's stderr.
bool runTool(const QString& program, const QStringList& args, const QByteArray& input = {}) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted()) return false;
    if (!input.isEmpty()) p.write(input);
    // Closing stdin lets a tool that reads its input see the end.
    p.closeWriteChannel();
    // Waits up to ten minutes.
    p.waitForFinished(600000);
    if (p.exitCode() != 0)
        std::fprintf(stderr, "%s: %s\n", qPrintable(program), p.readAllStandardError().constData());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString folder = dir.path() + "/tolvadir";
    QDir().mkpath(folder);
    const QString db = folder + "/tolvdb.ABS";
    {
        QFile f(db);
        f.open(QIODevice::WriteOnly);
        // The file is 20 × 1024 × 1024 = 20,971,520 bytes.
        f.write(databaseLike(20 * 1024 * 1024));
    }
    const QString password = QStringLiteral("clave_de_prueba_del_banco");
    const QString ours = Send::archivePath(dir.path(), "12345678");
    const QString theirs = dir.path() + "/infozip.zip";

    const double tOurs =
        best([&] { ArchivePacker::pack(folder, Send::kArchiveMask, ours, password); });
    bool zipOk = true;
    const double tZip = best([&] {
        // Removing the file first makes zip build a fresh archive rather than update the last one.
        QFile::remove(theirs);
        // Once a run fails, `&&` skips zip on the later runs, and the ratio below is not printed.
        zipOk = zipOk && runTool("zip", {"-q", "-9", "-j", "-P", password, theirs, db});
    });
    std::printf("pack 20 MB: libzip %.3f s (%lld bytes), zip -9 -P %.3f s (%lld bytes)\n", tOurs,
                QFileInfo(ours).size(), tZip, QFileInfo(theirs).size());
    if (zipOk)
        std::printf("pack time ratio libzip / Info-ZIP: %.2f (below 1 is faster)\n", tOurs / tZip);

    SshdFixture sshd;
    if (!sshd.start()) {
        std::printf("upload: skipped, %s\n", qPrintable(sshd.failure()));
        // The exit status is 1 only when Peers::required() is true; otherwise the skip is not an
        // error.
        return Peers::required() ? 1 : 0;
    }
    sshd.setTolvarem(true);
    const double size = double(QFileInfo(ours).size());
    const QString knownHosts = dir.path() + "/temp/known_hosts";

    // The start value is far above any real time, so the first std::min takes the first measured
    // connection.
    double tConnect = 1e99;
    const double tUp = best([&] {
        SftpUploader up(sshd.config(knownHosts));
        QElapsedTimer c;
        c.start();
        up.ensureConnected();
        tConnect = std::min(tConnect, c.nsecsElapsed() / 1e9);
        up.sendArchive(ours, "ours.zip");
    });

    const QString batch = dir.path() + "/batch";
    const QString emptyBatch = dir.path() + "/connect-only";
    {
        QFile f(batch);
        f.open(QIODevice::WriteOnly);
        f.write(QStringLiteral("put %1 TOLVAREM/theirs.zip\n").arg(ours).toUtf8());
        QFile g(emptyBatch);
        g.open(QIODevice::WriteOnly);
        // This batch only runs pwd, so its time is mostly the connection.
        g.write("pwd\n");
    }
    auto sftp = [&](const QString& batchFile) {
        return runTool("sftp", {"-q", "-b", batchFile, "-i", sshd.clientKeyPath(), "-P",
                                QString::number(sshd.port()), "-o", "BatchMode=yes", "-o",
                                "StrictHostKeyChecking=no", "-o", "UserKnownHostsFile=/dev/null",
                                "-o", "LogLevel=ERROR", sshd.user() + "@" + sshd.host()});
    };
    bool sftpOk = true;
    // sftp() comes before `&& sftpOk`, so every run executes even after a failure.
    const double tSftp = best([&] { sftpOk = sftp(batch) && sftpOk; });
    const double tSftpConnect = best([&] { sftpOk = sftp(emptyBatch) && sftpOk; });
    if (!sftpOk) return 1;

    const double mb = size / 1e6;
    std::printf(
        "upload %.1f MB, connection included: libssh %.3f s (%.1f MB/s), "
        "OpenSSH sftp %.3f s (%.1f MB/s)\n",
        mb, tUp, mb / tUp, tSftp, mb / tSftp);
    // tSftp / tUp is above 1 when libssh is faster.
    std::printf(
        "upload throughput ratio libssh / OpenSSH sftp, connection included: %.2f "
        "(above 1 is faster)\n",
        tSftp / tUp);
    // Each difference pairs a best total with a best connection time, which may come from
    // different runs.
    const double oursOnly = tUp - tConnect, theirsOnly = tSftp - tSftpConnect;
    std::printf(
        "transfer only (connection %.3f s vs %.3f s taken off): libssh %.1f MB/s, "
        "OpenSSH sftp %.1f MB/s, ratio %.2f\n",
        tConnect, tSftpConnect, mb / oursOnly, mb / theirsOnly, theirsOnly / oursOnly);
    return 0;
}
