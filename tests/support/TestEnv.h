#pragma once

#include <QString>
#include <QTemporaryDir>
#include <QVariant>

class TDMdatos;

// A temporary installation for one test: its own settings file (pointed to
// by TOLVANER_CONFIG) with generated secrets, an installation and a staging
// folder, a freshly delivered database, the data module DMdatos connected to
// it, and the scripted message-box seam.
class TestEnv {
public:
    enum Options { Full, NoDataModule, NoDatabase };
    explicit TestEnv(Options options = Full);
    ~TestEnv();

    QString root() const { return m_dir.path(); }
    QString installDir() const;
    QString stagingDir() const;
    QString databasePath() const;
    QString configPath() const;
    QString key() const { return m_key; }

    void setSetting(const QString& key, const QVariant& value);
    // Creates the data module (done by the constructor unless told not to).
    TDMdatos* createDataModule();

    // Inserts a pupil into "alumnos" straight through SQL; returns numero.
    QString addPupil(const QString& numero, const QString& curso, const QString& grupo, int norden,
                     const QString& cie = {}, const QString& nomb = {}, const QString& ape1 = {},
                     const QString& ape2 = {}, const QString& sexo = QStringLiteral("H"),
                     const QVariant& medidas = {});

    static QString randomSecret(int length = 24);

private:
    QTemporaryDir m_dir;
    QString m_key;
    QByteArray m_oldConfig;
};
