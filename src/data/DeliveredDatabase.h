#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "data/Database.h"

// The database file as it is delivered to a school: every table, the one
// "Escudo" row with the shield picture and the two "Observacentro" rows.
namespace DeliveredDatabase {

// Writes a new file at path encrypted with key; refuses an existing file.
void create(const QString& path, const QString& key);

// The shield picture, PNG bytes.
QByteArray shieldPng();

// The indexes of the delivered file, each with the statement that makes it
// when missing.
QList<Database::Index> indexes();

}  // namespace DeliveredDatabase
