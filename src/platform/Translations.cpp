/*
 * Sets Spanish as the default locale and installs two translators on the application: Qt's own
 * Spanish qtbase catalogue when it can be loaded, and a fixed table answering a few dialog texts
 * that catalogue lacks. Qt asks the most recently installed translator first. Installing the table
 * before the catalogue therefore lets the catalogue answer first, and the table only fills its
 * gaps. Both translators are children of the application and go away with it.
 */
#include "platform/Translations.h"

#include <QCoreApplication>
#include <QHash>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

// The texts of Qt's print and file dialogs that Qt's Spanish translation
// does not carry, by their English source (the same text reads the same in
// whatever part of Qt asks for it). Asked only after Qt's own translation.
class MissingQtTexts : public QTranslator {
public:
    using QTranslator::QTranslator;

    // Context, disambiguation and plural count are ignored, so a source text gets the same Spanish
    // wherever it is asked. An unknown source gets an empty string, which Qt treats as
    // untranslated, so the English stays.
    QString translate(const char*, const char* source, const char*, int) const override {
        // Built once, on the first call, and keyed by the source text's bytes exactly as passed.
        static const QHash<QByteArray, QString> spanish{
            {"Pages", QStringLiteral("Páginas")},
            {"Specify pages or ranges separated by commas. Ranges are specified by two numbers "
             "separated by a hyphen. E.g: 3,5-7,9 prints pages 3, 5, 6, 7 and 9.",
             QStringLiteral("Indique páginas o intervalos separados por comas. Un intervalo son "
                            "dos números separados por un guion. Por ejemplo, 3,5-7,9 imprime las "
                            "páginas 3, 5, 6, 7 y 9.")},
            {"Double Sided Printing", QStringLiteral("Impresión a doble cara")},
            {"Off", QStringLiteral("Desactivada")},
            {"Long side binding", QStringLiteral("Encuadernado por el lado largo")},
            {"Short side binding", QStringLiteral("Encuadernado por el lado corto")},
            {"Advanced", QStringLiteral("Avanzado")},
            {"There are conflicts in some options. Please fix them.",
             QStringLiteral("Hay opciones incompatibles entre sí. Corríjalas.")},
            {"Page Setup Conflicts", QStringLiteral("Configuración de página incompatible")},
            {"There are conflicts in page setup options. Do you want to fix them?",
             QStringLiteral("Hay opciones de la configuración de página incompatibles entre sí. "
                            "¿Desea corregirlas?")},
            {"Advanced Option Conflicts", QStringLiteral("Opciones avanzadas incompatibles")},
            {"There are conflicts in some advanced options. Do you want to fix them?",
             QStringLiteral("Hay opciones avanzadas incompatibles entre sí. ¿Desea corregirlas?")},
            {"Duplex Settings Conflicts", QStringLiteral("Impresión a doble cara incompatible")},
            {"There are conflicts in duplex settings. Do you want to fix them?",
             QStringLiteral("Hay opciones de impresión a doble cara incompatibles entre sí. "
                            "¿Desea corregirlas?")},
            {"Invalid Pages Definition", QStringLiteral("Páginas mal indicadas")},
            {"%1 does not follow the correct syntax. Please use ',' to separate ranges and pages, "
             "'-' to define ranges and make sure ranges do not intersect with each other.",
             QStringLiteral("%1 no está bien escrito. Separe páginas e intervalos con «,», "
                            "indique cada intervalo con «-» y no haga que se solapen.")},
            {"Folder", QStringLiteral("Carpeta")},
            {"Drive", QStringLiteral("Unidad")},
        };
        return spanish.value(QByteArray(source));
    }
    // The base class reports a translator with no file loaded as empty; this one loads no file but
    // still has texts to offer.
    bool isEmpty() const override { return false; }
};

}  // namespace

void installSpanishTranslation(QCoreApplication& app) {
    const QLocale spanish(QLocale::Spanish, QLocale::Spain);
    // With this default, a QLocale made without arguments formats numbers and dates in Spanish
    // even on a machine set to another language.
    QLocale::setDefault(spanish);
    // Translators are asked newest first: Qt's own before the program's.
    app.installTranslator(new MissingQtTexts(&app));
    auto* qt = new QTranslator(&app);
    // Tries the names Qt builds from the locale's languages, such as qtbase_es_ES and then
    // qtbase_es, in Qt's translations folder. When none is found, the translator is deleted, and
    // only the table is left.
    if (qt->load(spanish, QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(qt);
    else
        delete qt;
}
