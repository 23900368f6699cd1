#include "Form1.h"

#include <sqlite3.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScreen>
#include <QShowEvent>
#include <QStringList>
#include <QTimer>
#include <cstdio>
#include <functional>

#include "platform/Colors.h"
#include "platform/Error.h"
#include "platform/FileLock.h"
#include "platform/Files.h"
#include "platform/InstanceGuard.h"
#include "platform/Settings.h"
#include "platform/Widgets.h"

namespace {

QString native(const QString& path) { return QDir::toNativeSeparators(path); }

// Copies src beside dst under a temporary name and only then moves it into
// place, so that a failed copy leaves any old dst untouched. beforeCommit runs
// once the copy is complete and can still stop the replacement.
bool copyReplacing(const QString& src, const QString& dst,
                   const std::function<bool()>& beforeCommit = {}) {
    QFile in(src);
    if (!in.open(QIODevice::ReadOnly)) return false;
    QSaveFile out(dst);
    if (!out.open(QIODevice::WriteOnly)) return false;
    for (;;) {
        const QByteArray block = in.read(1 << 20);
        if (block.isEmpty()) {
            if (in.error() != QFileDevice::NoError || !in.atEnd()) {
                out.cancelWriting();
                return false;
            }
            break;
        }
        if (out.write(block) != block.size()) {
            out.cancelWriting();
            return false;
        }
    }
    if (beforeCommit && !beforeCommit()) {
        out.cancelWriting();
        return false;
    }
    // Keep the source's permissions: a program file must stay executable.
    return out.commit() && QFile::setPermissions(dst, in.permissions());
}

// Files that the database engine keeps beside a database while it writes to
// it. Beside a new file of the same name they would be taken as its own.
QStringList journalFiles(const QString& database) {
    return {database + QStringLiteral("-journal"), database + QStringLiteral("-wal"),
            database + QStringLiteral("-shm")};
}

// A save killed half-way leaves the database half-written, with its journal
// beside it. Opening the database with its key lets the engine roll that
// journal back, which leaves the file as it was before the save. Returns an
// empty text when the file is whole, else the engine's reason.
QString settleDatabase(const QString& path) {
    if (!QFileInfo::exists(path)) return {};
    bool journal = false;
    for (const QString& f : journalFiles(path)) journal |= QFileInfo::exists(f);
    if (!journal) return {};
    QString key;
    try {
        key = Settings::secret(Settings::kDatabaseKey);
    } catch (const Error& e) {
        return e.message();
    }
    sqlite3* db = nullptr;
    const QByteArray file = QFile::encodeName(path);
    int rc = sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK) {
        const QByteArray k = key.toUtf8();
        sqlite3_key(db, k.constData(), k.size());
        rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    }
    const QString reason = rc == SQLITE_OK
                               ? QString()
                               : QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    sqlite3_close(db);
    return reason;
}

bool sameContents(const QString& a, const QString& b) {
    QFile fa(a), fb(b);
    if (fa.size() != fb.size() || !fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly))
        return false;
    for (;;) {
        const QByteArray block = fa.read(1 << 20);
        if (block != fb.read(1 << 20)) return false;
        if (block.isEmpty()) return fa.error() == QFileDevice::NoError && fa.atEnd();
    }
}

// A copy killed before its last step leaves the new file beside the target
// under the temporary name it was written to: the target's name, a dot and
// six letters or digits. Such a file goes when it holds exactly the file
// about to be copied; anything else of that name (a copy the school made)
// is left alone.
void removeKilledCopies(const QString& source, const QString& target) {
    const QFileInfo t(target);
    QRegularExpression name(
        QStringLiteral("^%1\\.[A-Za-z0-9]{6}$").arg(QRegularExpression::escape(t.fileName())));
#ifdef Q_OS_WIN
    name.setPatternOptions(QRegularExpression::CaseInsensitiveOption);
#endif
    const auto entries =
        t.dir().entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QFileInfo& f : entries)
        if (name.match(f.fileName()).hasMatch() && sameContents(f.absoluteFilePath(), source))
            QFile::remove(f.absoluteFilePath());
}

}  // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Evalaución Final individualizada (Mayo 2016)"));
    setFixedSize(576, 391);
    setFont(arialFont(16));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, winColor(16309681));
    setPalette(pal);

    Label1 = new QLabel(QStringLiteral("INSTALACIÓN  PROGRAMA \nEVALUACIÓN INDIVIDUALIZADA"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(88, 8, 401, 49);
    Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label1->setFont(arialFont(19));

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(64, 82, 465, 183);
    Memo1->setFont(arialFont(11));
    Memo1->setReadOnly(true);
    Memo1->hide();

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }

    // The staging folder is the one the main program deletes once it has
    // started: a setting that would make it delete what it must keep is
    // refused here already.
    try {
        m_installDir = Settings::installDir();
        m_stagingDir = Settings::stagingDir();
        const QString why = Files::whyNotDeletable(
            m_stagingDir, m_installDir,
            {{Settings::filePath(), QStringLiteral("el archivo de configuración")}});
        if (!why.isEmpty())
            m_refusal =
                QStringLiteral(
                    "NO se puede instalar desde la carpeta %1: %2. Corrija el "
                    "valor «%3» del archivo de configuración %4.")
                    .arg(native(m_stagingDir), why, QString::fromLatin1(Settings::kStagingDir),
                         native(Settings::filePath()));
    } catch (const Error& e) {
        m_refusal = QStringLiteral("NO se puede instalar: ") + e.message();
    }
}

QString TForm1::programFileName(const QString& base) {
#ifdef Q_OS_WIN
    return base + QStringLiteral(".exe");
#else
    return base;
#endif
}

QString TForm1::backupFileName(const QString& tableName, const QDateTime& when) {
    return tableName + when.toString(QStringLiteral(".yyyy-MM-dd_HHmmss")) + QStringLiteral(".bak");
}

// The work starts once the window is on screen, whether or not it ever
// becomes the active window.
void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_started) return;
    m_started = true;
    QTimer::singleShot(0, this, &TForm1::FormActivate);
}

// Closing in the middle of the copies would leave a half-done installation.
void TForm1::closeEvent(QCloseEvent* event) {
    if (m_working)
        event->ignore();
    else
        QWidget::closeEvent(event);
}

void TForm1::FormActivate() {
    m_working = true;
    saberpathycodigo();
    ARRANCA();
}

void TForm1::addLine(const QString& line) {
    Memo1->appendPlainText(line);
    const QByteArray text = line.toUtf8() + '\n';
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    std::fflush(stdout);
}

void TForm1::fail(const QString& line) {
    m_failed = true;
    addLine(line);
}

void TForm1::saberpathycodigo() {
    QCoreApplication::processEvents();
    Memo1->show();
    Memo1->clear();
    if (!m_refusal.isEmpty()) {
        fail(m_refusal);
        return;
    }
    const QString shown = native(m_installDir);
    if (QFileInfo(m_installDir).isDir())
        addLine(QStringLiteral("Ya existe el directorio: ") + shown);
    else if (QDir().mkpath(m_installDir))
        addLine(QStringLiteral("Creado directorio:") + shown);
    else
        fail(QStringLiteral("NO se ha podido crear el directorio: ") + shown);
    QCoreApplication::processEvents();
}

bool TForm1::copyTable(const QString& entry) {
    const QString source = m_stagingDir + '/' + entry;
    const QString target = m_installDir + '/' + entry;
    const QString failure = QStringLiteral("NO se ha podido copiar la tabla ") + entry;

    if (!QFileInfo(source).isFile()) {
        fail(failure + QStringLiteral(": no está en ") + native(m_stagingDir));
        return false;
    }

    // Never replace the database under a program that has it open. Such a
    // program, from whatever folder it runs, shares a lock on the file beside
    // the database; this one is held until the database has been replaced.
    FileLock inUse(Settings::inUseLockPath(target));
    const QString running =
        QStringLiteral(": el programa Tolvaner está abierto. Ciérrelo y vuelva a instalar.");
    if (QFileInfo::exists(inUse.path())) {
        const FileLock::Result r =
            inUse.openExisting() ? inUse.lock(false) : FileLock::Result::Failed;
        if (r == FileLock::Result::Busy) {
            fail(failure + running);
            return false;
        }
        if (r == FileLock::Result::Failed) {
            fail(failure + QStringLiteral(": no se puede comprobar si el programa Tolvaner está "
                                          "abierto (%1).")
                               .arg(inUse.errorString()));
            return false;
        }
    }
    // The copy started from the installation folder is also seen by its
    // instance guard, even while it is not connected.
    if (QFileInfo::exists(target)) {
        bool guarded = true;
        try {
            guarded =
                isProgramRunning(m_installDir + '/' + programFileName(QStringLiteral("Tolvaner")));
        } catch (const Error&) {
            // Unknown counts as running: the school's data come first.
        }
        if (guarded) {
            fail(failure + running);
            return false;
        }
    }

    removeKilledCopies(source, target);

    // The old database is kept, and so it must be whole first.
    const QString unsettled = settleDatabase(target);
    if (!unsettled.isEmpty()) {
        fail(failure + QStringLiteral(": la tabla instalada quedó a medio guardar y no se ha "
                                      "podido recuperar (%1). No se ha sustituido.")
                           .arg(unsettled));
        return false;
    }

    QString backupLine;
    const auto keepOldFile = [&]() {
        if (!QFileInfo::exists(target)) return true;
        const QDateTime now = QDateTime::currentDateTime();
        QString backup = m_installDir + '/' + backupFileName(entry, now);
        for (int n = 2; QFileInfo::exists(backup); ++n)
            backup = m_installDir + '/' + backupFileName(entry + '-' + QString::number(n), now);
        if (!QFile::copy(target, backup)) return false;
        backupLine =
            QStringLiteral("Guardada la tabla anterior como ") + QFileInfo(backup).fileName();
        return true;
    };
    const auto beforeCommit = [&]() {
        if (!keepOldFile()) return false;
        for (const QString& f : journalFiles(target))
            if (QFileInfo::exists(f) && !QFile::remove(f)) return false;
        return true;
    };
    if (!copyReplacing(source, target, beforeCommit)) {
        if (!backupLine.isEmpty()) addLine(backupLine);
        fail(failure + QStringLiteral(" en ") + native(m_installDir));
        return false;
    }
    if (!backupLine.isEmpty()) addLine(backupLine);
    addLine(QStringLiteral("SÍ copiada la tabla ") + entry + QStringLiteral(" en ") +
            native(m_installDir));
    return true;
}

void TForm1::copyProgramFile(const QString& fileName) {
    const QString source = m_stagingDir + '/' + fileName;
    if (!QFileInfo(source).isFile()) return;
    if (!copyReplacing(source, m_installDir + '/' + fileName))
        fail(QStringLiteral("NO se ha podido copiar el archivo ") + fileName +
             QStringLiteral(" en ") + native(m_installDir));
}

void TForm1::ARRANCA() {
    if (m_refusal.isEmpty()) {
        const QStringList tables{QString::fromLatin1(Settings::kDatabaseFileName)};
        for (const QString& entry : tables) copyTable(entry);

        copyProgramFile(programFileName(QStringLiteral("Tolvaner")));
        copyProgramFile(QStringLiteral("midas.dll"));
        copyProgramFile(programFileName(QStringLiteral("interno")));
    }

    QCoreApplication::processEvents();
    m_working = false;
    if (m_failed) {
        // Leave the window open so that the lines can be read.
        addLine(QStringLiteral("La instalación NO se ha completado. Cierre esta ventana."));
        return;
    }
    close();
    QCoreApplication::quit();
}
