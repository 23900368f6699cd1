/*
 * Builds the texts and names used when results are sent. It accepts a school code only if it is
 * ASCII letters and digits, and fills the messages for a damaged database and for a changed server
 * key. It also derives the local archive path and the remote file name and path from that code.
 */
#include "shell/SendNames.h"

#include <QDir>
#include <QLocale>

namespace Send {

// True only for a non-empty code whose characters are all ASCII 0-9, A-Z or a-z: "12AB" passes,
// while "12-AB" or "ñ" stops at the first bad character.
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

QString baseDanada(const QString& databasePath, const QString& detail) {
    return QStringLiteral(
               "La base de datos del programa (%1) está dañada y no se ha enviado.\n\n"
               "No siga grabando datos con el programa. Envíe un correo a la dirección de correo "
               "electrónico que aparece en la parte inferior del programa, indicando el código "
               "del centro, para que le indiquen cómo recuperar los datos.\n\n"
               "Detalle: %2")
        .arg(QDir::toNativeSeparators(databasePath), detail);
}

QString identidadCambiada(const QString& fingerprint, const QString& settingsFile) {
    return QStringLiteral(
               "No se han enviado los datos: la identidad del servidor de la Consejería ha "
               "cambiado.\n\n"
               "El servidor presenta una clave distinta de la que este equipo tiene registrada. "
               "Puede deberse a un cambio en el servidor o a que otro equipo se hace pasar por "
               "él.\n\n"
               "Huella de la clave recibida:\n%1\n\n"
               "Envíe esta huella a la dirección de correo electrónico que aparece en la parte "
               "inferior del programa para que la Consejería confirme si es la de su servidor. "
               "Solo si la confirma, el administrador del equipo podrá aceptarla escribiéndola "
               "en el valor «hostkey» de la sección [sftp] del archivo de configuración %2.")
        .arg(fingerprint, QDir::toNativeSeparators(settingsFile));
}

// Folder "C:/x" and code "123" give "C:/x/123.zip"; a folder that already ends in '/' gives a
// doubled slash.
QString archivePath(const QString& folder, const QString& codigo) {
    return folder + QLatin1Char('/') + codigo + QStringLiteral(".zip");
}

// Twelve digits, year down to minute, follow the code, so two sends within the same minute produce
// the same remote name.
QString remoteName(const QString& codigo, const QDateTime& when) {
    // The C locale keeps the digits ASCII whatever the machine's settings.
    return codigo + QLocale::c().toString(when, QStringLiteral("yyyyMMddHHmm")) +
           QStringLiteral(".zip");
}

QString remoteName(const QString& codigo) {
    return remoteName(codigo, QDateTime::currentDateTime());
}

// The name always goes into the TOLVAREM folder under the given login path.
QString remotePath(const QString& loginRealPath, const QString& name) {
    return loginRealPath + QStringLiteral("/TOLVAREM/") + name;
}

}  // namespace Send
