/*
 * Sets up a throwaway installation for one test. The constructor saves TOLVANER_CONFIG, points it
 * at an ini file in the temporary folder, and writes the folder paths and fresh secrets there.
 * Depending on the options, it then delivers a database encrypted with that key and opens the
 * global DMdatos on it. The destructor deletes DMdatos and restores the variable. addPupil needs
 * DMdatos, either from Full or from createDataModule.
 */
#include "support/TestEnv.h"

#include <QDir>
#include <QRandomGenerator>
#include <QSettings>

#include "data/Datos.h"
#include "data/DeliveredDatabase.h"
#include "platform/Settings.h"
#include "support/ScriptedDialogs.h"

// Draws lowercase letters only from the global generator; a length of 0 or less gives an empty
// string.
QString TestEnv::randomSecret(int length) {
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz";
    QString s;
    for (int i = 0; i < length; ++i)
        s.append(QLatin1Char(alphabet[QRandomGenerator::global()->bounded(26)]));
    return s;
}

TestEnv::TestEnv(Options options) {
    // qgetenv gives a null array when the variable is unset, so the destructor can unset it again
    // rather than set it empty.
    m_oldConfig = qgetenv("TOLVANER_CONFIG");
    m_key = randomSecret(18);
    QDir(root()).mkpath(QStringLiteral("tolvadir"));
    qputenv("TOLVANER_CONFIG", QFile::encodeName(configPath()));
    {
        QSettings s(configPath(), QSettings::IniFormat);
        s.setValue(Settings::kInstallDir, installDir());
        s.setValue(Settings::kStagingDir, stagingDir());
        s.setValue(Settings::kDatabaseKey, m_key);
        s.setValue(Settings::kArchivePassword, randomSecret(12));
    }
    ScriptedDialogs::install();
    // NoDatabase stops here; NoDataModule also skips the next line and creates the database
    // without DMdatos.
    if (options == NoDatabase) return;
    DeliveredDatabase::create(databasePath(), m_key);
    if (options == Full) createDataModule();
}

TestEnv::~TestEnv() {
    // Deleting a null pointer does nothing, so the options without a data module end the same way.
    delete DMdatos;
    DMdatos = nullptr;
    if (m_oldConfig.isNull())
        qunsetenv("TOLVANER_CONFIG");
    else
        qputenv("TOLVANER_CONFIG", m_oldConfig);
}

QString TestEnv::installDir() const { return root() + QStringLiteral("/tolvadir"); }
QString TestEnv::stagingDir() const { return root() + QStringLiteral("/Trasvadel"); }
QString TestEnv::databasePath() const { return installDir() + QStringLiteral("/tolvdb.ABS"); }
QString TestEnv::configPath() const { return root() + QStringLiteral("/tolvaner.ini"); }

void TestEnv::setSetting(const QString& key, const QVariant& value) {
    QSettings s(configPath(), QSettings::IniFormat);
    s.setValue(key, value);
}

TDMdatos* TestEnv::createDataModule() {
    // An earlier module is deleted first, so a second call replaces it.
    delete DMdatos;
    DMdatos = new TDMdatos(databasePath(), m_key);
    return DMdatos;
}

QString TestEnv::addPupil(const QString& numero, const QString& curso, const QString& grupo,
                          int norden, const QString& cie, const QString& nomb, const QString& ape1,
                          const QString& ape2, const QString& sexo, const QVariant& medidas) {
    // Fills empty text arguments from numero: numero "7" gives cie "CIE7", nomb "Nombre7" and ape1
    // "Apellido".
    DMdatos->BDID->exec(
        QStringLiteral("INSERT INTO alumnos (numero, curso, grupo, norden, cie, nomb, ape1, ape2, "
                       "sexo, medidas) VALUES (?,?,?,?,?,?,?,?,?,?)"),
        {numero, curso, grupo, norden, cie.isEmpty() ? QStringLiteral("CIE") + numero : cie,
         nomb.isEmpty() ? QStringLiteral("Nombre") + numero : nomb,
         ape1.isEmpty() ? QStringLiteral("Apellido") : ape1, ape2, sexo, medidas});
    return numero;
}
