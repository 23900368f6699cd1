#include "shell/SendNames.h"

#include <QLocale>

namespace Send {

bool codigoValido(const QString& codigo) {
    if (codigo.isEmpty()) return false;
    for (const QChar c : codigo) {
        const char16_t u = c.unicode();
        const bool ok =
            (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
        if (!ok) return false;
    }
    return true;
}

QString archivePath(const QString& folder, const QString& codigo) {
    return folder + QLatin1Char('/') + codigo + QStringLiteral(".zip");
}

QString remoteName(const QString& codigo, const QDateTime& when) {
    // The C locale keeps the digits ASCII whatever the machine's settings.
    return codigo + QLocale::c().toString(when, QStringLiteral("yyyyMMddHHmm")) +
           QStringLiteral(".zip");
}

QString remoteName(const QString& codigo) {
    return remoteName(codigo, QDateTime::currentDateTime());
}

QString remotePath(const QString& loginRealPath, const QString& name) {
    return loginRealPath + QStringLiteral("/TOLVAREM/") + name;
}

}  // namespace Send
