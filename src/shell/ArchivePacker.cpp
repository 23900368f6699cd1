#include "shell/ArchivePacker.h"

#include <zip.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <memory>

#include "platform/Error.h"

namespace {

QString zipErrorText(zip_error_t* error) {
    return QString::fromLocal8Bit(zip_error_strerror(error));
}

QString archiveError(zip_t* za) { return zipErrorText(zip_get_error(za)); }

void reportProgress(zip_t*, double done, void* state) {
    const auto* progress = static_cast<const ArchivePacker::Progress*>(state);
    (*progress)(qBound(0, static_cast<int>(done * 100.0), 100));
}

// Removes the partial archives that killed packs of `archivePath` left beside
// it; nothing else is touched.
void removeLeftovers(const QString& archivePath) {
    const QFileInfo archive(archivePath);
    // libzip writes the new archive as "<archive>." + six random letters or
    // digits and renames it over the archive once complete; a pack killed
    // before that leaves the temporary file.
    const QRegularExpression leftover(QStringLiteral("^%1\\.[0-9A-Za-z]{6}$")
                                          .arg(QRegularExpression::escape(archive.fileName())));
    QDir dir = archive.absoluteDir();
    dir.setFilter(QDir::Files);
    for (const QString& name : dir.entryList({archive.fileName() + QStringLiteral(".*")})) {
        if (!leftover.match(name).hasMatch()) continue;
        if (!dir.remove(name))
            throw Error(QStringLiteral("No se puede borrar el archivo comprimido incompleto %1.")
                            .arg(QDir::toNativeSeparators(dir.filePath(name))));
    }
}

}  // namespace

QStringList ArchivePacker::pack(const QString& folder, const QString& mask,
                                const QString& archivePath, const QString& password,
                                const Progress& progress) {
    const QString shownArchive = QDir::toNativeSeparators(archivePath);
    QDir dir(folder);
    dir.setNameFilters({mask});
    // Ordinary files only (no folders, no hidden files), as the search with no
    // attributes finds them; the mask matches without regard to case.
    dir.setFilter(QDir::Files);
    dir.setSorting(QDir::Name);
    const QFileInfoList files = dir.entryInfoList();
    if (files.isEmpty())
        throw Error(QStringLiteral("No hay ningún archivo «%1» que comprimir en la carpeta %2.")
                        .arg(mask, QDir::toNativeSeparators(folder)));

    removeLeftovers(archivePath);
    if (QFile::exists(archivePath) && !QFile::remove(archivePath))
        throw Error(QStringLiteral("No se puede borrar el archivo comprimido anterior %1.")
                        .arg(shownArchive));

    int zerr = 0;
    zip_t* za = zip_open(QFile::encodeName(archivePath).constData(), ZIP_CREATE | ZIP_EXCL, &zerr);
    if (!za) {
        zip_error_t e;
        zip_error_init_with_code(&e, zerr);
        const QString why = zipErrorText(&e);
        zip_error_fini(&e);
        throw Error(QStringLiteral("No se puede crear el archivo comprimido %1: %2.")
                        .arg(shownArchive, why));
    }
    // Every failure from here on discards the archive: nothing half written.
    auto fail = [&](const QString& text) -> Error {
        zip_discard(za);
        QFile::remove(archivePath);
        return Error(text);
    };

    const QByteArray secret = password.toUtf8();
    QStringList names;
    for (const QFileInfo& fi : files) {
        const QString name = fi.fileName();
        zip_source_t* src =
            zip_source_file(za, QFile::encodeName(fi.absoluteFilePath()).constData(), 0, -1);
        if (!src)
            throw fail(QStringLiteral("No se puede leer el archivo %1: %2.")
                           .arg(QDir::toNativeSeparators(fi.absoluteFilePath()), archiveError(za)));
        const zip_int64_t idx = zip_file_add(za, name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8);
        if (idx < 0) {
            zip_source_free(src);
            throw fail(QStringLiteral("No se puede añadir %1 al archivo comprimido %2: %3.")
                           .arg(name, shownArchive, archiveError(za)));
        }
        if (zip_set_file_compression(za, zip_uint64_t(idx), ZIP_CM_DEFLATE, 9) != 0 ||
            zip_file_set_encryption(za, zip_uint64_t(idx), ZIP_EM_TRAD_PKWARE,
                                    secret.constData()) != 0)
            throw fail(QStringLiteral("No se puede cifrar %1 en el archivo comprimido %2: %3.")
                           .arg(name, shownArchive, archiveError(za)));
        names << name;
    }

    if (progress) {
        progress(0);
        zip_register_progress_callback_with_state(za, 0.01, reportProgress, nullptr,
                                                  const_cast<Progress*>(&progress));
    }
    // The files are read and the archive written here.
    if (zip_close(za) != 0)
        throw fail(QStringLiteral("No se puede escribir el archivo comprimido %1: %2.")
                       .arg(shownArchive, archiveError(za)));
    if (progress) progress(100);
    return names;
}
