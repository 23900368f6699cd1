#include "platform/InstanceGuard.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QWidget>
#include <QtEndian>
#include <iterator>
#include <memory>

#include "platform/Error.h"
#include "platform/FileLock.h"

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

constexpr int kSocketWaitMs = 2000;
const char kRaiseRequest[] = "raise\n";

// Where one record keeps its files. File names use a hash of the record name,
// which may be longer than a file name may be.
struct RecordFiles {
    QString dir;
    QString key;
    QString guard;   // held for every admission and update
    QString record;  // the 8 bytes
    QString server;  // local socket of the copy whose window is recorded

    QString slot(int n) const {
        return dir + u'/' + key + QStringLiteral(".slot") + QString::number(n);
    }
};

QString instancesDir() {
#ifdef Q_OS_WIN
    const QString base = QDir::tempPath();
#else
    // Private to the user and emptied at log-out; a stale file here is
    // harmless anyway, since only held locks count.
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty()) base = QDir::tempPath();
#endif
    return base + QStringLiteral("/tolvaner-instances");
}

RecordFiles filesFor(const QString& recordName) {
    RecordFiles f;
    f.dir = instancesDir();
#ifdef Q_OS_WIN
    // The same program file may be named in another case there.
    const QByteArray keyed = recordName.toCaseFolded().toUtf8();
#else
    const QByteArray keyed = recordName.toUtf8();
#endif
    f.key = QString::fromLatin1(QCryptographicHash::hash(keyed, QCryptographicHash::Sha1).toHex());
    const QString base = f.dir + u'/' + f.key;
    f.guard = base + QStringLiteral(".guard");
    f.record = base + QStringLiteral(".rec");
#ifdef Q_OS_WIN
    f.server = QStringLiteral("tolvaner-") + f.key;
#else
    // A socket path has a short limit; a plain name lands in the temporary folder.
    f.server = base + QStringLiteral(".sock");
    if (QFile::encodeName(f.server).size() > 100)
        f.server = QStringLiteral("tolvaner-") + f.key.left(24);
#endif
    return f;
}

QString systemError(const QString& what, const QString& reason, int code = 0) {
    QString text = what + u'\n' + QStringLiteral("Error del sistema");
    if (code != 0) text += u' ' + QString::number(code);
    return text + QStringLiteral(": ") + reason;
}

Error recordError(const RecordFiles& f, const QString& reason, int code = 0) {
    return Error(
        systemError(QStringLiteral("No se pudo crear el registro de esta copia del programa en %1.")
                        .arg(QDir::toNativeSeparators(f.dir)),
                    reason, code));
}

// Holds the guard lock for one step; the system drops it if we die inside.
class GuardLock {
public:
    explicit GuardLock(const RecordFiles& f) : m_lock(f.guard) {
        QDir().mkpath(f.dir);
        if (m_lock.lock(true) != FileLock::Result::Locked)
            throw recordError(f, m_lock.errorString(), m_lock.errorCode());
    }

private:
    FileLock m_lock;
};

// Counts the slots whose lock is held by a live copy; a slot nobody holds
// belongs to a copy that is gone and is removed when asked.
int liveSlots(const RecordFiles& f, QList<int>* used, bool removeStale) {
    const QString prefix = f.key + QStringLiteral(".slot");
    const QStringList entries = QDir(f.dir).entryList({prefix + u'*'}, QDir::Files | QDir::Hidden);
    int live = 0;
    for (const QString& entry : entries) {
        bool ok = false;
        const int n = entry.mid(prefix.size()).toInt(&ok);
        if (!ok || n < 0) continue;
        FileLock probe(f.slot(n));
        const FileLock::Result r = probe.lock(false);
        if (r == FileLock::Result::Busy) {
            ++live;
            if (used) used->append(n);
            continue;
        }
        probe.close();
        if (r == FileLock::Result::Locked && removeStale) QFile::remove(f.slot(n));
    }
    return live;
}

std::optional<InstanceRecord> readRecordFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.read(InstanceRecord::kSize + 1);
    if (bytes.size() != InstanceRecord::kSize) return std::nullopt;
    return InstanceRecord::fromBytes(bytes);
}

void writeRecordFile(const RecordFiles& f, const InstanceRecord& record) {
    QFile file(f.record);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw recordError(f, file.errorString());
    if (file.write(record.toBytes()) != InstanceRecord::kSize || !file.flush())
        throw recordError(f, file.errorString());
}

// Process-wide state of the guard, kept for the whole run.
struct GuardState {
    QString recordName;
    bool checked = false;
    bool refused = false;
    bool instanceCounted = true;  // cleared only by a refusal
    bool released = false;
    std::unique_ptr<FileLock> slot;
    int slotNumber = -1;
    QPointer<QWidget> window;
    QPointer<QLocalServer> server;
};

GuardState& state() {
    static GuardState s;
    return s;
}

void restore(QWidget* w) {
    if (w->windowState() & Qt::WindowMinimized)
        w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
    w->show();
}

// Brings the program forward as the user left it: the main window, and over
// it the form open on it, which takes the activation. Raising the main window
// alone would hide a modal form behind its owner and the program would look
// frozen.
void raiseAttachedWindow() {
    QWidget* w = state().window;
    if (!w) return;
    restore(w);
    // The chain of open forms, from the one nearest the main window to the
    // one the user works in.
    QList<QWidget*> forms;
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        for (QWidget* f = QApplication::activeModalWidget(); f && f != w && !forms.contains(f);
             f = f->parentWidget() ? f->parentWidget()->window() : nullptr)
            forms.prepend(f);
    }
    w->raise();
    for (QWidget* f : std::as_const(forms)) {
        restore(f);
        f->raise();
    }
    QWidget* front = forms.isEmpty() ? w : forms.last();
    front->activateWindow();
}

// Answers later copies. Whoever records its window takes the name over, so a
// request always reaches the recorded window.
void startServer(const RecordFiles& f) {
    GuardState& s = state();
    if (!QCoreApplication::instance()) return;
    if (!s.server) {
        s.server = new QLocalServer(QCoreApplication::instance());
        s.server->setSocketOptions(QLocalServer::UserAccessOption);
        QObject::connect(s.server, &QLocalServer::newConnection, s.server, [server = s.server] {
            while (QLocalSocket* peer = server->nextPendingConnection()) {
                QObject::connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
                QObject::connect(peer, &QLocalSocket::readyRead, peer, [peer] {
                    while (peer->canReadLine()) {
                        if (peer->readLine() == kRaiseRequest) raiseAttachedWindow();
                    }
                    if (peer->bytesAvailable() > 64) peer->abort();
                });
            }
        });
    }
    if (s.server->isListening()) return;
    QLocalServer::removeServer(f.server);
    if (!s.server->listen(f.server))
        qWarning("Tolvaner: no local socket for later copies: %s",
                 qPrintable(s.server->errorString()));
}

void askToRaise(const RecordFiles& f, quint32 windowHandle) {
#ifdef Q_OS_WIN
    // The copy being started may hand the foreground to the running one.
    if (HWND hwnd = reinterpret_cast<HWND>(quintptr(windowHandle)); hwnd && IsWindow(hwnd)) {
        if (IsIconic(hwnd)) ShowWindow(hwnd, SW_RESTORE);
        SetForegroundWindow(hwnd);
    }
#else
    Q_UNUSED(windowHandle);
#endif
    // Where a program may not raise another's window, the running copy
    // restores and raises its own when asked.
    QLocalSocket socket;
    socket.connectToServer(f.server);
    if (!socket.waitForConnected(kSocketWaitMs)) return;
    socket.write(kRaiseRequest);
    socket.waitForBytesWritten(kSocketWaitMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(kSocketWaitMs);
}

QString programRecordName(const QString& programPath) {
    const QFileInfo info(programPath);
    return instanceRecordName(info.exists() ? info.canonicalFilePath() : info.absoluteFilePath());
}

}  // namespace

QByteArray InstanceRecord::toBytes() const {
    QByteArray bytes(kSize, '\0');
    qToLittleEndian<quint32>(windowHandle, bytes.data());
    qToLittleEndian<qint32>(instanceCount, bytes.data() + 4);
    return bytes;
}

InstanceRecord InstanceRecord::fromBytes(const QByteArray& bytes) {
    InstanceRecord r;
    if (bytes.size() < kSize) return r;
    r.windowHandle = qFromLittleEndian<quint32>(bytes.constData());
    r.instanceCount = qFromLittleEndian<qint32>(bytes.constData() + 4);
    return r;
}

QString instanceRecordName(const QString& programPath) {
    QString name = programPath;
    name.remove(u'/');
    name.remove(u'\\');
    return name;
}

QString runningProgramPath() {
    if (QCoreApplication::instance()) return QCoreApplication::applicationFilePath();
#ifdef Q_OS_WIN
    wchar_t buffer[32768];
    const DWORD n = GetModuleFileNameW(nullptr, buffer, DWORD(std::size(buffer)));
    if (n == 0 || n >= std::size(buffer)) return {};
    return QDir::fromNativeSeparators(QString::fromWCharArray(buffer, int(n)));
#else
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
#endif
}

bool CheckPreviousInstance(quintptr windowHandle, qint32 maxCopies) {
    GuardState& s = state();
    if (s.checked) return s.refused;

    const QString program = runningProgramPath();
    if (program.isEmpty())
        throw Error(QStringLiteral("No se pudo saber la ruta de este programa."));
    s.recordName = instanceRecordName(program);
    const RecordFiles f = filesFor(s.recordName);

    InstanceRecord record;
    {
        GuardLock guard(f);
        QList<int> used;
        const int live = liveSlots(f, &used, true);
        // With no live holder the record is gone: a new one starts at zero.
        if (live > 0) record = readRecordFile(f.record).value_or(InstanceRecord{});
        record.instanceCount = live;

        if (maxCopies > record.instanceCount) {
            int n = 0;
            while (used.contains(n)) ++n;
            auto slot = std::make_unique<FileLock>(f.slot(n));
            if (slot->lock(false) != FileLock::Result::Locked)
                throw recordError(f, slot->errorString(), slot->errorCode());
            record.windowHandle = quint32(windowHandle);
            record.instanceCount += 1;
            try {
                writeRecordFile(f, record);
            } catch (...) {
                slot.reset();
                QFile::remove(f.slot(n));
                throw;
            }
            s.slot = std::move(slot);
            s.slotNumber = n;
            s.checked = true;
            return false;
        }
        s.instanceCounted = false;
        s.refused = true;
        s.checked = true;
    }
    askToRaise(f, record.windowHandle);
    return true;
}

bool CheckPreviousInstance(QWidget* window, qint32 maxCopies) {
    const bool refused = CheckPreviousInstance(window ? quintptr(window->winId()) : 0, maxCopies);
    if (!refused && window) attachInstanceWindow(window);
    return refused;
}

void attachInstanceWindow(QWidget* window) {
    GuardState& s = state();
    if (!s.slot || s.released || !window) return;
    s.window = window;
    const RecordFiles f = filesFor(s.recordName);
    try {
        GuardLock guard(f);
        InstanceRecord record = readRecordFile(f.record).value_or(InstanceRecord{});
        record.instanceCount = liveSlots(f, nullptr, true);
        record.windowHandle = quint32(window->winId());
        writeRecordFile(f, record);
        startServer(f);
    } catch (const Error& e) {
        // The copy runs on; only the raising by later copies is lost.
        qWarning("Tolvaner: %s", qPrintable(e.message()));
    }
}

void ReleaseInstanceSlot() {
    GuardState& s = state();
    if (s.released) return;
    s.released = true;
    delete s.server.data();
    s.window = nullptr;

    std::optional<Error> failure;
    if (s.instanceCounted && s.slot) {
        const RecordFiles f = filesFor(s.recordName);
        try {
            GuardLock guard(f);
            s.slot.reset();
            QFile::remove(f.slot(s.slotNumber));
            const int live = liveSlots(f, nullptr, true);
            if (live == 0) {
                QFile::remove(f.record);
            } else {
                InstanceRecord record = readRecordFile(f.record).value_or(InstanceRecord{});
                record.instanceCount = live;
                writeRecordFile(f, record);
            }
        } catch (const Error& e) {
            failure = e;
        }
    }
    s.slot.reset();
    s.slotNumber = -1;
    s.recordName.clear();
    if (failure) throw *failure;
}

bool isProgramRunning(const QString& programPath) {
    const RecordFiles f = filesFor(programRecordName(programPath));
    if (!QFileInfo::exists(f.dir)) return false;
    GuardLock guard(f);
    return liveSlots(f, nullptr, false) > 0;
}

std::optional<InstanceRecord> readInstanceRecord(const QString& programPath) {
    const RecordFiles f = filesFor(programRecordName(programPath));
    if (!QFileInfo::exists(f.dir)) return std::nullopt;
    GuardLock guard(f);
    if (liveSlots(f, nullptr, false) == 0) return std::nullopt;
    return readRecordFile(f.record);
}
