#include "platform/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryFile>

#include "platform/Error.h"

#ifdef Q_OS_WIN
#include <QSaveFile>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#endif

namespace Settings {

namespace {

QString native(const QString& path) { return QDir::toNativeSeparators(path); }

// Keys compare as the system compares names: without regard to case on Windows.
QString keyOf(const QString& key) {
#ifdef Q_OS_WIN
    return key.toLower();
#else
    return key;
#endif
}

bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }

QString trimBlanks(QStringView s) {
    qsizetype begin = 0, end = s.size();
    while (begin < end && isBlank(s[begin])) ++begin;
    while (end > begin && isBlank(s[end - 1])) --end;
    return s.mid(begin, end - begin).toString();
}

bool isQuoted(const QString& v) { return v.size() >= 2 && v.startsWith(u'"') && v.endsWith(u'"'); }

// A value between double quotes loses them, and inside them \" and \\ stand
// for " and \: how earlier versions wrote a value with signs or blanks in it.
QString unquoted(const QString& v) {
    if (!isQuoted(v)) return v;
    const qsizetype end = v.size() - 1;
    QString out;
    out.reserve(end);
    for (qsizetype i = 1; i < end; ++i) {
        if (v[i] == u'\\' && i + 1 < end && (v[i + 1] == u'"' || v[i + 1] == u'\\')) ++i;
        out.append(v[i]);
    }
    return out;
}

// The text that reads back as the value.
QString written(const QString& v) {
    if (trimBlanks(v) == v && !isQuoted(v)) return v;
    QString q = v;
    q.replace(u'\\', QLatin1String("\\\\")).replace(u'"', QLatin1String("\\\""));
    return u'"' + q + u'"';
}

Error lineError(const QString& path, int line, const QString& what) {
    return Error(QStringLiteral("Error en la línea %1 del archivo de configuración %2: %3.")
                     .arg(QString::number(line), native(path), what));
}

QString defaultDataDir(const char* windowsPath, const char* name) {
#ifdef Q_OS_WIN
    Q_UNUSED(name);
    return QString::fromLatin1(windowsPath);
#else
    Q_UNUSED(windowsPath);
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/tolvaner/" +
           QString::fromLatin1(name);
#endif
}

// A folder setting: a full path, or the default when the key is not there.
QString folder(const char* key, const char* windowsPath, const char* name) {
    const auto v = find(key);
    if (!v) return QDir::cleanPath(defaultDataDir(windowsPath, name));
    if (v->isEmpty())
        throw Error(QStringLiteral("Falta la carpeta «%1» en el archivo de configuración %2: el "
                                   "valor está vacío. Escriba la ruta completa de la carpeta.")
                        .arg(QString::fromLatin1(key), native(filePath())));
    if (QDir::isRelativePath(*v))
        throw Error(QStringLiteral("La carpeta «%1» del archivo de configuración %2 no es una ruta "
                                   "completa: %3. Escriba la ruta completa de la carpeta (por "
                                   "ejemplo, %4).")
                        .arg(QString::fromLatin1(key), native(filePath()), *v,
                             native(defaultDataDir(windowsPath, name))));
    return QDir::cleanPath(*v);
}

// The values of a settings file's text; path names the file in errors.
QHash<QString, QString> parsed(const QString& path, QByteArray text) {
    QHash<QString, QString> values;
    if (text.startsWith("\xEF\xBB\xBF")) text.remove(0, 3);

    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString whole = utf8(text);
    if (utf8.hasError()) {
        const QList<QByteArray> lines = text.split('\n');
        for (int n = 1; n <= lines.size(); ++n) {
            QStringDecoder decoder(QStringDecoder::Utf8);
            const QString line = decoder(lines.at(n - 1));
            if (decoder.hasError())
                throw lineError(path, n, QStringLiteral("no está escrita en UTF-8"));
        }
        throw lineError(path, int(lines.size()), QStringLiteral("no está escrita en UTF-8"));
    }

    QString section;
    const QList<QStringView> lines = QStringView(whole).split(u'\n');
    for (int n = 1; n <= lines.size(); ++n) {
        QStringView line = lines.at(n - 1);
        if (line.endsWith(u'\r')) line.chop(1);
        if (line.contains(QChar(u'\0')))
            throw lineError(path, n, QStringLiteral("contiene un carácter nulo"));
        const QString bare = trimBlanks(line);
        if (bare.isEmpty() || bare.startsWith(u';') || bare.startsWith(u'#')) continue;
        if (bare.startsWith(u'[')) {
            if (!bare.endsWith(u']'))
                throw lineError(path, n, QStringLiteral("falta «]» al final de la sección"));
            section = trimBlanks(QStringView(bare).mid(1, bare.size() - 2));
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            throw lineError(path, n,
                            QStringLiteral("no es una sección «[nombre]», un valor «clave=valor», "
                                           "un comentario (empieza por «;» o «#») ni una línea "
                                           "en blanco"));
        const QString key = trimBlanks(line.left(eq));
        if (key.isEmpty()) throw lineError(path, n, QStringLiteral("falta la clave antes de «=»"));
        values.insert(keyOf(section.isEmpty() ? key : section + u'/' + key),
                      unquoted(trimBlanks(line.mid(eq + 1))));
    }
    return values;
}

// The first line of the program's own file: what tells it from any other.
constexpr char kKeptHeader[] = "; Archivo propio de Tolvaner: lo escribe el programa.\n";

// What stands at the place of the program's own file, looked at without
// following a link, and its text when it is the program's own. Replacing it
// puts a new file there only while that same file, or nothing, is still there.
class KeptFile {
public:
    enum Kind { None, Own, Link, Folder, Special, Foreign, Unreadable };

    explicit KeptFile(QString path);
    ~KeptFile();
    KeptFile(const KeptFile&) = delete;
    KeptFile& operator=(const KeptFile&) = delete;

    Kind kind = None;

    // Why nothing is kept there; empty for a file of its own or none.
    QString why() const {
        switch (kind) {
            case Link:
                return QStringLiteral("es un enlace a otro archivo");
            case Folder:
                return QStringLiteral("es una carpeta");
            case Special:
                return QStringLiteral("no es un archivo normal");
            case Foreign:
                return QStringLiteral("no lo ha escrito Tolvaner");
            case Unreadable:
                return QStringLiteral("no se puede leer (%1)").arg(m_error);
            case None:
            case Own:
                break;
        }
        return {};
    }

    // The values of a file of its own; none when it is spoilt or another's.
    QHash<QString, QString> values() const {
        if (kind != Own) return {};
        try {
            return parsed(m_path, m_text);
        } catch (const Error&) {
            return {};  // written anew by the next keepValue
        }
    }

    // Makes a file of its own readable by its owner only.
    void keepToOwner();

    // Puts a file with these bytes, readable by its owner only, in its place.
    bool replace(const QByteArray& bytes);

private:
    // Reads the text when the first line is the program's own.
    void readOwn(QFile& file) {
        const qint64 headSize = qint64(sizeof kKeptHeader) - 1;
        m_text = file.read(headSize);
        if (file.error() == QFileDevice::NoError && m_text == kKeptHeader) m_text += file.readAll();
        if (file.error() != QFileDevice::NoError) {
            kind = Unreadable;
            m_error = file.errorString();
            m_text.clear();
        } else {
            kind = m_text.startsWith(kKeptHeader) ? Own : Foreign;
        }
    }

    QString m_path;
    QByteArray m_text;
    QString m_error;
#ifndef Q_OS_WIN
    int m_fd = -1;
    struct stat m_stat {};
#endif
};

#ifdef Q_OS_WIN

KeptFile::KeptFile(QString path) : m_path(std::move(path)) {
    const QFileInfo info(m_path);
    if (info.isSymLink() || info.isJunction()) {
        kind = Link;
    } else if (!info.exists()) {
        kind = None;
    } else if (info.isDir()) {
        kind = Folder;
    } else if (!info.isFile()) {
        kind = Special;
    } else {
        QFile file(m_path);
        if (file.open(QIODevice::ReadOnly)) {
            readOwn(file);
        } else {
            kind = Unreadable;
            m_error = file.errorString();
        }
    }
}

KeptFile::~KeptFile() = default;

void KeptFile::keepToOwner() {
    QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

bool KeptFile::replace(const QByteArray& bytes) {
    if (kind != Own && kind != None) return false;
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    // It holds a key: readable by its owner only before anything is in it.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

#else

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the system lacks a way to rename that replaces nothing, or that
// exchanges two names, on this file system.
[[maybe_unused]] bool unsupported(int error) {
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

KeptFile::KeptFile(QString path) : m_path(std::move(path)) {
    const QByteArray name = QFile::encodeName(m_path);
    do {
        m_fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (m_fd < 0 && errno == EINTR);
    if (m_fd < 0) {
        const int error = errno;
        struct stat st {};
        if (error == ENOENT) {
            kind = None;
        } else if (::lstat(name.constData(), &st) == 0 && S_ISLNK(st.st_mode)) {
            kind = Link;  // refused by O_NOFOLLOW
        } else {
            kind = Unreadable;
            m_error = qt_error_string(error);
        }
        return;
    }
    if (::fstat(m_fd, &m_stat) != 0) {
        kind = Unreadable;
        m_error = qt_error_string(errno);
    } else if (S_ISDIR(m_stat.st_mode)) {
        kind = Folder;
    } else if (!S_ISREG(m_stat.st_mode)) {
        kind = Special;
    } else {
        QFile file;
        if (file.open(m_fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
            readOwn(file);
        } else {
            kind = Unreadable;
            m_error = file.errorString();
        }
    }
}

KeptFile::~KeptFile() {
    if (m_fd >= 0) ::close(m_fd);
}

void KeptFile::keepToOwner() {
    if (kind == Own && (m_stat.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        ::fchmod(m_fd, S_IRUSR | S_IWUSR);
}

bool KeptFile::replace(const QByteArray& bytes) {
    if (kind != Own && kind != None) return false;
    // Written beside it under a name of its own (created readable by its
    // owner only), then renamed in one step: a rename never follows a link.
    QTemporaryFile temp(m_path + QStringLiteral(".XXXXXX"));
    if (!temp.open() || !temp.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        temp.write(bytes) != bytes.size() || !temp.flush() || ::fsync(temp.handle()) != 0)
        return false;
    const QByteArray from = QFile::encodeName(temp.fileName());
    const QByteArray to = QFile::encodeName(m_path);
    struct stat st {};
    if (kind == None) {
#ifdef RENAME_NOREPLACE
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) ==
            0)
            return true;
        if (!unsupported(errno)) return false;
#endif
        return ::lstat(to.constData(), &st) != 0 && errno == ENOENT &&
               ::rename(from.constData(), to.constData()) == 0;
    }
#ifdef RENAME_EXCHANGE
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) == 0) {
        // The temporary name holds what stood there: the file read goes with
        // the temporary one; anything else is put back.
        if (::lstat(from.constData(), &st) == 0 && sameFile(st, m_stat)) return true;
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) != 0)
            temp.setAutoRemove(false);
        return false;
    }
    if (!unsupported(errno)) return false;
#endif
    return ::lstat(to.constData(), &st) == 0 && sameFile(st, m_stat) &&
           ::rename(from.constData(), to.constData()) == 0;
}

#endif

}  // namespace

QString filePath() {
    const QString fromEnv = qEnvironmentVariable("TOLVANER_CONFIG");
    if (!fromEnv.isEmpty()) return fromEnv;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           "/tolvaner/tolvaner.ini";
}

QHash<QString, QString> readFile(const QString& path) {
    QFile file(path);
    if (!file.exists()) return {};
    QByteArray text;
    if (file.open(QIODevice::ReadOnly)) text = file.readAll();
    if (!file.isOpen() || file.error() != QFileDevice::NoError)
        throw Error(QStringLiteral("No se puede leer el archivo de configuración %1: %2.")
                        .arg(native(path), file.errorString()));
    return parsed(path, std::move(text));
}

std::optional<QString> find(const char* key) {
    const QHash<QString, QString> values = readFile(filePath());
    const auto it = values.constFind(keyOf(QString::fromLatin1(key)));
    if (it == values.cend()) return std::nullopt;
    return *it;
}

QString value(const char* key, const QString& fallback) { return find(key).value_or(fallback); }

QString secret(const char* key) {
    const QString v = value(key);
    if (v.isEmpty())
        throw Error(QStringLiteral("Falta el valor «%1» en el archivo de configuración %2.")
                        .arg(QString::fromLatin1(key), native(filePath())));
    return v;
}

int number(const char* key, int fallback, int min, int max) {
    const auto v = find(key);
    if (!v) return fallback;
    bool digits = !v->isEmpty() && v->size() <= 9;
    for (QChar c : *v) digits = digits && c >= u'0' && c <= u'9';
    const int n = digits ? v->toInt() : -1;
    if (!digits || n < min || n > max)
        throw Error(QStringLiteral("El valor «%1» del archivo de configuración %2 no es válido: "
                                   "debe ser un número entero entre %3 y %4.")
                        .arg(QString::fromLatin1(key), native(filePath()), QString::number(min),
                             QString::number(max)));
    return n;
}

QString installDir() { return folder(kInstallDir, "C:/tolvadir", "tolvadir"); }

QString stagingDir() { return folder(kStagingDir, "C:/Trasvadel", "Trasvadel"); }

QString databasePath() { return installDir() + "/" + kDatabaseFileName; }

QString keyStorageDir() { return installDir() + "/temp"; }

QString keptFilePath() {
    const QFileInfo settings(filePath());
    const QString kept = settings.absolutePath() + u'/' + settings.completeBaseName() + ".keys";
    return kept == settings.absoluteFilePath() ? kept + ".keys" : kept;
}

QString whyNothingKept() {
    KeptFile kept(keptFilePath());
    if (kept.kind == KeptFile::Own) {
        // It holds a key: readable by its owner only, however it got there.
        kept.keepToOwner();
        return {};
    }
    return kept.why();
}

QString keptValue(const char* key) {
    const KeptFile kept(keptFilePath());
    return kept.values().value(keyOf(QString::fromLatin1(key)));
}

bool keepValue(const char* key, const QString& value) {
    if (value.contains(u'\n') || value.contains(u'\r')) return false;
    KeptFile kept(keptFilePath());
    // Anything but a file of its own (or none) is another's: never written.
    if (kept.kind != KeptFile::Own && kept.kind != KeptFile::None) return false;
    QHash<QString, QString> values = kept.values();
    values.insert(keyOf(QString::fromLatin1(key)), value);
    QMap<QString, QMap<QString, QString>> sections;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const qsizetype slash = it.key().indexOf(u'/');
        sections[slash < 0 ? QString() : it.key().left(slash)].insert(it.key().mid(slash + 1),
                                                                      it.value());
    }
    QString text = QString::fromLatin1(kKeptHeader);
    for (auto s = sections.cbegin(); s != sections.cend(); ++s) {
        if (!s.key().isEmpty()) text += u'[' + s.key() + "]\n";
        for (auto v = s->cbegin(); v != s->cend(); ++v)
            text += v.key() + u'=' + written(*v) + u'\n';
    }
    return kept.replace(text.toUtf8());
}

QString inUseLockPath(const QString& databasePath) { return databasePath + ".lock"; }

}  // namespace Settings
