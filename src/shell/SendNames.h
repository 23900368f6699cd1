#pragma once

#include <QDateTime>
#include <QString>

// Names and texts of the sending of the results. Pure functions: the window
// and the clients call them, tests check them directly.
namespace Send {

// The user's messages of the sending.
inline const QString kCodigoIncorrecto = QStringLiteral("El código del centro no es correcto");
// The error dialog's text (CR LF line breaks) and the plain message that
// follows it with the same words (CR line breaks).
inline const QString kNoConexionError = QStringLiteral(
    "No se ha establecido la conexión.\r\nSi persiste el problema, por favor envíe un correo a "
    "la dirección\r\nde correo electrónico que aparece en la parte inferior del programa");
inline const QString kNoConexion = QStringLiteral(
    "No se ha establecido la conexión.\rSi persiste el problema, por favor envíe un correo a la "
    "dirección\rde correo electrónico que aparece en la parte inferior del programa");
inline const QString kNoCarpeta = QStringLiteral("No existe la carpeta solicitada");
inline const QString kSinEspacio =
    QStringLiteral("El servidor no tiene espacio para recibir el envío; no se ha perdido nada.");
inline const QString kFinalizado = QStringLiteral("Proceso de envío finalizado");
inline const QString kCaption = QStringLiteral("Enviar datos");
inline const QString kCopiando = QStringLiteral("Se está realizando la copia");
inline const QString kTransfiriendo = QStringLiteral("Se está transfiriendo el archivo");

// A database that fails its check is not sent: what the user reads, with the
// file and the check's first finding (for support) in it.
QString baseDanada(const QString& databasePath, const QString& detail);

// The server's key is not the one this computer knows: nothing is sent until
// the authority confirms the fingerprint and an administrator accepts it in
// the settings file (see README).
QString identidadCambiada(const QString& fingerprint, const QString& settingsFile);

// The files of the installation folder that are packed.
inline const QString kArchiveMask = QStringLiteral("*.ABS");

// The school code names the local archive and the remote file, so only
// letters and digits (ASCII) are accepted: no separators, dots, blanks or
// control characters can reach a path.
bool codigoValido(const QString& codigo);

// Local archive: folder + code + ".zip".
QString archivePath(const QString& folder, const QString& codigo);

// Remote name: code + yyyymmddHHMM (24-hour clock) + ".zip", all pieces
// taken from the one moment given.
QString remoteName(const QString& codigo, const QDateTime& when);
// The same with the clock read once, now.
QString remoteName(const QString& codigo);

// Remote path: the server's real path of the login folder + "/TOLVAREM/" +
// the name (a login folder "/" gives "//TOLVAREM/..." as the server expects).
QString remotePath(const QString& loginRealPath, const QString& name);

}  // namespace Send
