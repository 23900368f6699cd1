#include "platform/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringDecoder>

#include "platform/Error.h"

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

}  // namespace

QString filePath() {
    const QString fromEnv = qEnvironmentVariable("TOLVANER_CONFIG");
    if (!fromEnv.isEmpty()) return fromEnv;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           "/tolvaner/tolvaner.ini";
}

QHash<QString, QString> readFile(const QString& path) {
    QHash<QString, QString> values;
    QFile file(path);
    if (!file.exists()) return values;
    QByteArray text;
    if (file.open(QIODevice::ReadOnly)) text = file.readAll();
    if (!file.isOpen() || file.error() != QFileDevice::NoError)
        throw Error(QStringLiteral("No se puede leer el archivo de configuración %1: %2.")
                        .arg(native(path), file.errorString()));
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

QString keptValue(const char* key) {
    try {
        return readFile(keptFilePath()).value(keyOf(QString::fromLatin1(key)));
    } catch (const Error&) {
        return {};  // written anew by the next keepValue
    }
}

bool keepValue(const char* key, const QString& value) {
    if (value.contains(u'\n') || value.contains(u'\r')) return false;
    QHash<QString, QString> values;
    try {
        values = readFile(keptFilePath());
    } catch (const Error&) {
    }
    values.insert(keyOf(QString::fromLatin1(key)), value);
    QMap<QString, QMap<QString, QString>> sections;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const qsizetype slash = it.key().indexOf(u'/');
        sections[slash < 0 ? QString() : it.key().left(slash)].insert(it.key().mid(slash + 1),
                                                                      it.value());
    }
    QString text = QStringLiteral("; Archivo propio de Tolvaner: lo escribe el programa.\n");
    for (auto s = sections.cbegin(); s != sections.cend(); ++s) {
        if (!s.key().isEmpty()) text += u'[' + s.key() + "]\n";
        for (auto v = s->cbegin(); v != s->cend(); ++v)
            text += v.key() + u'=' + written(*v) + u'\n';
    }

    QSaveFile file(keptFilePath());
    if (!file.open(QIODevice::WriteOnly)) return false;
    // It holds a key: readable by its owner only before anything is in it.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        file.cancelWriting();
        return false;
    }
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QString inUseLockPath(const QString& databasePath) { return databasePath + ".lock"; }

}  // namespace Settings
