#include "school/Importer.h"

#include <QHash>
#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>

#include "data/Datos.h"
#include "platform/Error.h"
#include "platform/Settings.h"

// ------------------------------------------------------- EscuelaConnection

namespace {

QString sourceError(const QSqlError& e) {
    QString text = e.text().trimmed();
    if (text.isEmpty()) text = QStringLiteral("error desconocido");
    return QStringLiteral("Error en la base de datos «%1»: %2")
        .arg(QLatin1String(EscuelaConnection::kName), text);
}

}  // namespace

EscuelaConnection::EscuelaConnection() {
    const QString name = QLatin1String(kName);
    // A connection left by an earlier press (or set up by hand) gives way to
    // the settings as they are now.
    if (QSqlDatabase::contains(name)) QSqlDatabase::removeDatabase(name);
    const QString driver = Settings::value(Settings::kEscuelaDriver, QLatin1String(kDefaultDriver));
    if (!QSqlDatabase::isDriverAvailable(driver))
        throw Error(QStringLiteral("No se puede conectar con la base de datos «%1»: el controlador "
                                   "«%2» no está disponible.")
                        .arg(name, driver));
    m_db = QSqlDatabase::addDatabase(driver, name);
    m_db.setDatabaseName(
        Settings::value(Settings::kEscuelaDatabase, QLatin1String(kDefaultDatabase)));
    const QString user = Settings::value(Settings::kEscuelaUser);
    if (!user.isEmpty()) m_db.setUserName(user);
    const QString password = Settings::value(Settings::kEscuelaPassword);
    if (!password.isEmpty()) m_db.setPassword(password);
    m_db.setConnectOptions(Settings::value(Settings::kEscuelaOptions));
    if (!m_db.open()) {
        const QString text = QStringLiteral("No se puede conectar con la base de datos «%1»: %2")
                                 .arg(name, m_db.lastError().text().trimmed());
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        throw Error(text);
    }
}

EscuelaConnection::~EscuelaConnection() {
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QLatin1String(kName));
}

// ---------------------------------------------------------------- Importer

namespace {

// A statement on the source: every value goes in as a bound parameter.
void execSource(QSqlQuery& q, const QString& sql, const QVariantList& params = {}) {
    q.setForwardOnly(true);
    if (!q.prepare(sql)) throw Error(sourceError(q.lastError()));
    for (const QVariant& p : params) q.addBindValue(p);
    if (!q.exec()) throw Error(sourceError(q.lastError()));
}

bool isNull(const QVariant& v) { return v.isNull() || !v.isValid(); }

// A value read as text. Numeric columns arrive as doubles: 1001.0 reads
// "1001" (not "1001.0", nor "1e+05" for 100000), so that a pupil is found
// again by his number at the next import.
QString asText(const QVariant& v) {
    if (isNull(v)) return QString();
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        return QString::number(v.toDouble(), 'f', QLocale::FloatingPointShortest);
    return v.toString();
}

// A value as a text field stores it: its text, cut to the field's width.
QVariant fit(const QVariant& v, int width) {
    if (isNull(v)) return QVariant();
    if (width <= 0) return v;
    return asText(v).left(width);
}

// Widths of a table's text fields by lower-case name.
QHash<QString, int> widths(Database& db, const QString& table) {
    QHash<QString, int> out;
    for (const auto& c : db.columns(table)) out.insert(c.name.toLower(), c.width);
    return out;
}

// Finds the row a value was stored under, as locating by one field does
// (exact and case-sensitive; a Null field never matches).
class RowIndex {
public:
    void add(const QVariant& stored, qint64 rowid) {
        if (isNull(stored)) return;
        const QString key = stored.toString();
        if (!m_rows.contains(key)) m_rows.insert(key, rowid);
    }
    qint64 find(const QString& key) const { return m_rows.value(key, 0); }

private:
    QHash<QString, qint64> m_rows;
};

void copySchools(Database& db, QSqlDatabase& source, Importer::Result& result) {
    const auto w = widths(db, QStringLiteral("centro"));
    QSqlQuery q(source);
    execSource(q, QStringLiteral("select codigo,deno,domi,tfno,loca,email,prov,x.literal "
                                 "from d_gene d,Lprovinc x where d.prov=x.clave"));
    RowIndex index;  // "centro" was emptied: only this run's rows are there
    while (q.next()) {
        // Field order: codigo, deno, loca, provi, correo, domi, telefono.
        const QVariantList values{
            fit(q.value(0), w.value("codigo")),  fit(q.value(1), w.value("deno")),
            fit(q.value(4), w.value("loca")),    fit(q.value(7), w.value("provi")),
            fit(q.value(5), w.value("correo")),  fit(q.value(2), w.value("domi")),
            fit(q.value(3), w.value("telefono"))};
        // Found again as it was stored: cut to the field.
        const qint64 rowid = index.find(values.at(0).toString());
        if (rowid) {
            QVariantList params = values;
            params.append(rowid);
            db.exec(QStringLiteral("UPDATE centro SET codigo=?, deno=?, loca=?, provi=?, "
                                   "correo=?, domi=?, telefono=? WHERE rowid=?"),
                    params);
        } else {
            db.exec(QStringLiteral("INSERT INTO centro (codigo, deno, loca, provi, correo, domi, "
                                   "telefono) VALUES (?,?,?,?,?,?,?)"),
                    values);
            index.add(values.at(0), db.lastInsertRowid());
        }
        ++result.schools;
    }
    if (q.lastError().isValid()) throw Error(sourceError(q.lastError()));
}

void copyPupils(Database& db, QSqlDatabase& source, Importer::Result& result) {
    const auto w = widths(db, QStringLiteral("alumnos"));
    const int wNumero = w.value("numero"), wApe1 = w.value("ape1"), wApe2 = w.value("ape2"),
              wNomb = w.value("nomb"), wSexo = w.value("sexo"), wCurso = w.value("curso"),
              wGrupo = w.value("grupo"), wCie = w.value("cie");
    // Pupils are found as Talu finds them: the first row in its index order.
    RowIndex index;
    for (const auto& r : db.select(QStringLiteral(
             "SELECT rowid, numero FROM alumnos ORDER BY curso, grupo, norden, rowid")))
        index.add(r.value(1), r.value(0).toLongLong());

    QList<QPair<QVariant, QVariant>> pairs;
    {
        QSqlQuery q(source);
        execSource(
            q,
            QStringLiteral("select distinct curso,grupo from historia where anno=? and "
                           "curso in (?,?) and estado in (?,?) and curso is not null and "
                           "curso<>? and grupo is not null and grupo<>? order by curso,grupo"),
            {Importer::kYear, QStringLiteral("P3"), QStringLiteral("P6"), QStringLiteral("A"),
             QStringLiteral("F"), QString(""), QString("")});
        while (q.next()) pairs.append({q.value(0), q.value(1)});
        if (q.lastError().isValid()) throw Error(sourceError(q.lastError()));
    }
    result.pairs = int(pairs.size());

    for (const auto& pair : pairs) {
        QSqlQuery q(source);
        execSource(
            q,
            QStringLiteral("select a.ape1,a.ape2,a.nomb,a.numero,a.xcie,h.curso,h.grupo,a.sexo "
                           "from alumnos a, historia h where a.numero=h.numero and h.anno=? "
                           "and h.curso=? and h.grupo=? and h.estado in (?,?) "
                           "and a.xcie is not null and a.xcie<>? "
                           "order by h.curso,h.grupo,a.ape1,a.ape2,a.nomb"),
            {Importer::kYear, asText(pair.first), asText(pair.second), QStringLiteral("A"),
             QStringLiteral("F"), QString("")});
        int recNo = 0;
        while (q.next()) {
            ++recNo;
            // Field order: numero, norden, ape1, ape2, nomb, sexo, curso, grupo, cie.
            const QVariantList values{fit(q.value(3), wNumero),
                                      recNo,
                                      fit(q.value(0), wApe1),
                                      fit(q.value(1), wApe2),
                                      fit(q.value(2), wNomb),
                                      fit(q.value(7), wSexo),
                                      fit(asText(q.value(5)).mid(1, 1), wCurso),
                                      fit(q.value(6), wGrupo),
                                      fit(q.value(4), wCie)};
            // A number longer than the field was stored cut: look it up cut.
            const qint64 rowid = index.find(values.at(0).toString());
            if (rowid) {
                QVariantList params = values;
                params.append(rowid);
                db.exec(QStringLiteral("UPDATE alumnos SET numero=?, norden=?, ape1=?, ape2=?, "
                                       "nomb=?, sexo=?, curso=?, grupo=?, cie=? WHERE rowid=?"),
                        params);
            } else {
                db.exec(
                    QStringLiteral("INSERT INTO alumnos (numero, norden, ape1, ape2, nomb, sexo, "
                                   "curso, grupo, cie) VALUES (?,?,?,?,?,?,?,?,?)"),
                    values);
                index.add(values.at(0), db.lastInsertRowid());
            }
            ++result.pupils;
        }
        if (q.lastError().isValid()) throw Error(sourceError(q.lastError()));
    }
}

}  // namespace

Importer::Result Importer::run(TDMdatos& dm) {
    try {
        EscuelaConnection source;
        return run(dm, source.database());
    } catch (...) {
        dm.Tcentro->close();
        dm.Talu->close();
        throw;
    }
}

Importer::Result Importer::run(TDMdatos& dm, QSqlDatabase& source) {
    Database& db = *dm.BDID;
    Result result;
    // Nothing may show rows that a failure rolls back.
    dm.Tcentro->close();
    dm.Talu->close();
    try {
        Transaction tx(db);
        {
            ScratchQuery q(dm.Qayu);
            q->addSql(QStringLiteral("delete from centro"));
            q->execSql();
        }
        copySchools(db, source, result);
        copyPupils(db, source, result);
        tx.commit();
    } catch (...) {
        dm.Tcentro->close();
        dm.Talu->close();
        throw;
    }
    dm.Tcentro->open();
    return result;
}
