#pragma once

#include <QObject>

#include "data/DataSource.h"
#include "data/Database.h"
#include "data/Dataset.h"

// The data module: the evaluation database and the tables, queries, data
// sources and in-memory tables that the forms share, under their own names.
// One instance, DMdatos, lives from start-up to the end of the program.
class TDMdatos : public QObject {
    Q_OBJECT
public:
    // Connects the database at path with key; throws Error when the file is
    // missing, cannot be opened or lacks one of the program's tables.
    TDMdatos(const QString& path, const QString& key, QObject* parent = nullptr);
    ~TDMdatos() override;

    Database* BDID;
    Query* Q3;
    DataSource* DSQ3;
    Query* Q6;
    DataSource* DSQ6;
    Table* RESPU2;
    Table* Puntu2;
    Table* Tcentro;
    Table* RESPU3;
    Table* Puntu3;
    Table* Talu;
    DataSource* DSalu;
    Query* Qayu;
    Table* Observaciones6;
    DataSource* DSobserva6;
    Table* Tescudo;
    Query* Qayu2;
    Query* Qayuzz;
    MemTable* CDScentro;
    MemTable* CDScentrogrupo;
    Table* TTemporal;
    Query* Qtemporal;

    // The statements of the two pupil queries.
    static const char* const kQ3Sql;
    static const char* const kQ6Sql;
};

// The one instance (created by main() or a test's environment).
extern TDMdatos* DMdatos;
