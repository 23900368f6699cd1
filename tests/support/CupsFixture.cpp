/*
 * Runs a private CUPS scheduler for tests, with its configuration, spool, logs and socket in a
 * temporary folder, and one cups-pdf queue that is its default destination. start() checks what it
 * needs (the CUPS programs, the backend, root), reads where cups-pdf puts its files, writes both
 * configuration files, and points this process's environment at the socket. It then launches
 * cupsd, polls until lpstat says it is running, and adds the queue with lpadmin. waitForOutput()
 * polls the queue and the output folder. sheetsPerJob() reads the page log. stop(), which the
 * destructor also calls, ends cupsd and puts the saved environment back; every failing step leaves
 * its reason in m_failure.
 */
#include "CupsFixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include "Waits.h"

namespace {

// cupsd and lpadmin are searched in these sbin folders, which need not be on PATH; lpstat is
// looked up on the ordinary PATH.
const QStringList kSbin{QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"),
                        QStringLiteral("/usr/local/sbin")};
const QString kBackend = QStringLiteral("/usr/lib/cups/backend/cups-pdf");
// A model name that lpadmin -m hands to the scheduler, not a path this code opens.
const QString kModel = QStringLiteral("lsb/usr/cups-pdf/CUPS-PDF_opt.ppd");
// Read only by findOutputDir(), for its Out line.
const QString kCupsPdfConf = QStringLiteral("/etc/cups/cups-pdf.conf");

// True only when the file opened and every byte was written; a short write counts as failure.
bool writeFile(const QString& path, const QString& text) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           f.write(text.toUtf8()) == text.toUtf8().size();
}

// What the program prints; a program that does not end is a hang, and its
// output so far is not taken for an answer.
QString output(const QString& program, const QStringList& args) {
    // Any program that does not end yields "<no answer>", so a caller comparing with "0" or
    // "scheduler is running" sees a mismatch rather than partial output.
    QProcess p;
    p.start(program, args);
    if (const QString why = Waits::ended(p); !why.isEmpty()) {
        qWarning("%s", qPrintable(why));
        return QStringLiteral("<no answer>");
    }
    // Trimmed, so that "0\n" from id -u compares equal to "0".
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

}  // namespace

CupsFixture::CupsFixture() = default;

CupsFixture::~CupsFixture() { stop(); }

// On failure m_failure reads "program args: reason", for example "chmod 1777 <root>/tmp: "
// followed by what Waits::succeeded returned; out is filled only on success.
bool CupsFixture::run(const QString& program, const QStringList& args, QByteArray* out) {
    QProcess p;
    p.start(program, args);
    if (const QString why = Waits::succeeded(p); !why.isEmpty()) {
        m_failure = QStringLiteral("%1 %2: %3").arg(program, args.join(' '), why);
        return false;
    }
    if (out) *out = p.readAllStandardOutput();
    return true;
}

// cups-pdf's "Out" setting, with the job owner's (our) home and name.
bool CupsFixture::findOutputDir() {
    // Kept when the configuration cannot be read or has no Out line.
    QString out = QStringLiteral("${HOME}/PDF");
    QFile conf(kCupsPdfConf);
    if (conf.open(QIODevice::ReadOnly)) {
        // The lazy capture and trailing \s* drop trailing blanks: "Out ${HOME}/PDF  " gives
        // "${HOME}/PDF". A commented "#Out" line does not match, and when several Out lines match,
        // the last one wins.
        static const QRegularExpression outLine(QStringLiteral("^\\s*Out\\s+(\\S.*?)\\s*$"));
        for (const QString& line : QString::fromUtf8(conf.readAll()).split('\n'))
            if (const auto m = outLine.match(line); m.hasMatch()) out = m.captured(1);
    }
    const QString user = output(QStringLiteral("id"), {QStringLiteral("-un")});
    // A passwd entry is "name:x:uid:gid:gecos:home:shell", and field 5 is the home:
    // "root:x:0:0:root:/root:/bin/bash" gives "/root".
    const QString home =
        output(QStringLiteral("getent"), {QStringLiteral("passwd"), user}).section(':', 5, 5);
    if (user.isEmpty() || home.isEmpty()) {
        m_failure = QStringLiteral("cannot tell this user's home folder");
        return false;
    }
    // Both placeholders are filled in: "${HOME}/PDF" for root becomes "/root/PDF".
    out.replace(QStringLiteral("${HOME}"), home).replace(QStringLiteral("${USER}"), user);
    m_outputDir = out;
    return true;
}

bool CupsFixture::start() {
    const QString cupsd = QStandardPaths::findExecutable(QStringLiteral("cupsd"), kSbin);
    const QString lpadmin = QStandardPaths::findExecutable(QStringLiteral("lpadmin"), kSbin);
    if (cupsd.isEmpty() || lpadmin.isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("lpstat")).isEmpty()) {
        m_failure = QStringLiteral("no CUPS installed (packages cups, cups-client)");
        return false;
    }
    if (!QFile::exists(kBackend)) {
        m_failure = QStringLiteral("no cups-pdf backend (package printer-driver-cups-pdf)");
        return false;
    }
    if (output(QStringLiteral("id"), {QStringLiteral("-u")}) != QLatin1String("0")) {
        m_failure = QStringLiteral("not running as root: cupsd runs the cups-pdf backend as root");
        return false;
    }
    // m_dir is made when the fixture is constructed; isValid() is false when that creation failed.
    if (!m_dir.isValid()) {
        m_failure = QStringLiteral("no temporary folder");
        return false;
    }
    if (!findOutputDir()) return false;

    // The filters run as the scheduler's user "lp": they pass through our
    // folder and write their temporary files in its tmp.
    const QString root = m_dir.path();
    // Mode 0755 on the root, so another user can pass through it but not write there.
    QFile::setPermissions(root, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                    QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                    QFile::ExeOther);
    for (const char* sub : {"spool", "cache", "state", "log", "tmp"})
        QDir(root).mkpath(QString::fromLatin1(sub));
    // 1777: anyone may create files in tmp, and the sticky bit keeps users from removing each
    // other's files.
    if (!run(QStringLiteral("chmod"), {QStringLiteral("1777"), root + QStringLiteral("/tmp")}))
        return false;
    // A path as the Listen address makes cupsd take a local socket; the same path becomes
    // CUPS_SERVER below.
    const QString socket = root + QStringLiteral("/cups.sock");
    const QString files = root + QStringLiteral("/cups-files.conf");
    const QString conf = root + QStringLiteral("/cupsd.conf");
    // cups-files.conf (passed with -s) holds every path, each %1 being the root; cupsd.conf
    // (passed with -c) listens on the socket and lets any client in without authentication.
    const bool written =
        writeFile(files, QStringLiteral("ServerRoot %1\n"
                                        "RequestRoot %1/spool\n"
                                        "CacheDir %1/cache\n"
                                        "StateDir %1/state\n"
                                        "TempDir %1/tmp\n"
                                        "AccessLog %1/log/access_log\n"
                                        "ErrorLog %1/log/error_log\n"
                                        "PageLog %1/log/page_log\n")
                             .arg(root)) &&
        writeFile(conf, QStringLiteral("Listen %1\n"
                                       "LogLevel warn\n"
                                       "Browsing No\n"
                                       "WebInterface No\n"
                                       "DefaultAuthType None\n"
                                       "<Location />\n  Order allow,deny\n  Allow all\n"
                                       "</Location>\n"
                                       "<Location /admin>\n  Order allow,deny\n  Allow all\n"
                                       "</Location>\n"
                                       "<Policy default>\n  <Limit All>\n    Order deny,allow\n"
                                       "  </Limit>\n</Policy>\n")
                            .arg(socket));
    if (!written) {
        m_failure = QStringLiteral("cannot write the configuration in %1").arg(root);
        return false;
    }

    // This process and the CUPS tools it runs speak to our scheduler; the
    // default destination is the one the scheduler names. The client's own
    // settings (lpoptions, client.conf in the user's ~/.cups and in the
    // system's folder) are read from empty folders of ours, so that a default
    // printer the user or the machine chose does not stand in for it.
    for (const char* sub : {"home", "client"})
        if (!QDir(root).mkpath(QString::fromLatin1(sub))) {
            m_failure = QStringLiteral("cannot make %1/%2").arg(root, QString::fromLatin1(sub));
            return false;
        }
    // The old values are saved before anything is overwritten; nullopt marks a variable that was
    // unset, so stop() unsets it instead of setting it empty.
    for (const char* name : {"CUPS_SERVER", "CUPS_SERVERROOT", "HOME", "LPDEST", "PRINTER"})
        m_savedEnv.insert(name, qEnvironmentVariableIsSet(name)
                                    ? std::optional<QByteArray>(qgetenv(name))
                                    : std::nullopt);
    qputenv("CUPS_SERVER", socket.toLocal8Bit());
    qputenv("CUPS_SERVERROOT", QFile::encodeName(root + QStringLiteral("/client")));
    qputenv("HOME", QFile::encodeName(root + QStringLiteral("/home")));
    qunsetenv("LPDEST");
    qunsetenv("PRINTER");

    // Merged so that readAll() in the failure message below also shows what cupsd wrote to stderr.
    m_cupsd.setProcessChannelMode(QProcess::MergedChannels);
    // -f keeps cupsd in the foreground as this QProcess's child, so stop() can terminate it.
    m_cupsd.start(cupsd,
                  {QStringLiteral("-f"), QStringLiteral("-c"), conf, QStringLiteral("-s"), files});
    if (!m_cupsd.waitForStarted(Waits::kHangMs)) {
        m_failure = QStringLiteral("cannot start %1").arg(cupsd);
        return false;
    }
    QElapsedTimer waited;
    waited.start();
    // Both conditions must hold: the socket file exists and lpstat -r prints exactly that text. A
    // hang of lpstat gives "<no answer>" and another round.
    while (!QFile::exists(socket) || output(QStringLiteral("lpstat"), {QStringLiteral("-r")}) !=
                                         QLatin1String("scheduler is running")) {
        // Gives up when cupsd has exited or the limit passed. Only a still-running scheduler gets
        // the time in the message: a limit of 15000 ms reads " in 15 s".
        if (m_cupsd.state() != QProcess::Running || waited.elapsed() > Waits::kHangMs) {
            m_failure = QStringLiteral("the scheduler did not come up%1: %2")
                            .arg(m_cupsd.state() == QProcess::Running
                                     ? QStringLiteral(" in %1 s").arg(Waits::kHangMs / 1000)
                                     : QString(),
                                 QString::fromLocal8Bit(m_cupsd.readAll()).trimmed());
            stop();
            return false;
        }
        // Works as a 100 ms pause that ends early if cupsd exits; the next check then sees it.
        m_cupsd.waitForFinished(100);
    }
    // The order matters: the queue is created and enabled (-E) with the cups-pdf:/ device first;
    // only then can an option be set on it and can it be made the default. Any failure stops cupsd
    // and restores the environment.
    if (!run(lpadmin,
             {QStringLiteral("-p"), queue(), QStringLiteral("-v"), QStringLiteral("cups-pdf:/"),
              QStringLiteral("-m"), kModel, QStringLiteral("-E")}) ||
        // The queue turns each job into PostScript for cups-pdf; poppler's
        // cairo renderer keeps the text of the pages readable in the file
        // it writes.
        !run(lpadmin, {QStringLiteral("-p"), queue(), QStringLiteral("-o"),
                       QStringLiteral("pdftops-renderer-default=pdftocairo")}) ||
        !run(lpadmin, {QStringLiteral("-d"), queue()})) {
        stop();
        return false;
    }
    return true;
}

// Safe to call again: the second time cupsd is not running and the map is empty. terminate() comes
// first, and kill() only when cupsd is still alive after the limit.
void CupsFixture::stop() {
    if (m_cupsd.state() != QProcess::NotRunning) {
        m_cupsd.terminate();
        if (!m_cupsd.waitForFinished(Waits::kHangMs)) {
            m_cupsd.kill();
            m_cupsd.waitForFinished(Waits::kHangMs);
        }
    }
    for (auto it = m_savedEnv.cbegin(); it != m_savedEnv.cend(); ++it) {
        if (it.value())
            qputenv(it.key().constData(), *it.value());
        else
            qunsetenv(it.key().constData());
    }
    m_savedEnv.clear();
}

// Each round asks lpstat -o for jobs still queued and lists the PDFs whose names contain token. It
// returns only when nothing is pending and at least one file matched, polling every 200 ms. A
// matching file already in the folder also counts.
QStringList CupsFixture::waitForOutput(const QString& token, int timeoutMs) {
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const bool pending =
            !output(QStringLiteral("lpstat"), {QStringLiteral("-o"), queue()}).isEmpty();
        QStringList found;
        const QDir dir(m_outputDir);
        for (const QFileInfo& f :
             dir.entryInfoList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Time | QDir::Reversed))
            if (f.fileName().contains(token)) found << f.filePath();
        if (!pending && !found.isEmpty()) return found;
        // On timeout the result is empty, with a warning that says whether a job was still
        // pending.
        if (waited.elapsed() > timeoutMs) {
            qWarning("the queue %s wrote no PDF named for %s in %d s%s", qPrintable(queue()),
                     qPrintable(token), timeoutMs / 1000, pending ? ", a job still pending" : "");
            return {};
        }
        QThread::msleep(200);
    }
}

// Reads page_log lines that start with the queue name and a space, and takes N from "] total N ".
// Lines of other queues are skipped, and a missing log gives an empty list.
QList<int> CupsFixture::sheetsPerJob() const {
    QList<int> sheets;
    QFile log(m_dir.path() + QStringLiteral("/log/page_log"));
    if (!log.open(QIODevice::ReadOnly)) return sheets;
    static const QRegularExpression total(QStringLiteral("\\] total (\\d+) "));
    for (const QString& line : QString::fromUtf8(log.readAll()).split('\n'))
        if (line.startsWith(queue() + QLatin1Char(' ')))
            if (const auto m = total.match(line); m.hasMatch()) sheets << m.captured(1).toInt();
    return sheets;
}
