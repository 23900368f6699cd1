#include "school/Importer.h"

#include <QHash>
#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>
#include <optional>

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

// Whether a field of that width stores the text whole: only blanks may be
// cut away (fixed-width sources pad their texts with them).
bool fitsWhole(const QString& text, int width) {
    return width <= 0 || text.size() <= width || text.mid(width).trimmed().isEmpty();
}

QString tooLong(const QString& what, int width) {
    return QStringLiteral("%1 tiene más de %2 caracteres").arg(what).arg(width);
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

// Rows that one stored key would make one row although they are not one
// (their identities differ): each of them gets the reason, followed by the
// others' names, each named once. A row without a key (not stored whole) is
// not compared.
template <typename Row, typename Key, typename Identity, typename Name>
void leaveOutShared(QList<Row>& rows, Key key, Identity identity, Name name,
                    const QString& reason) {
    QHash<QString, QList<int>> byKey;
    for (int i = 0; i < rows.size(); ++i)
        if (const std::optional<QString> k = key(rows.at(i))) byKey[*k].append(i);
    for (const QList<int>& group : std::as_const(byKey)) {
        for (int i : group) {
            QStringList others;
            QList<decltype(identity(rows.at(i)))> named;
            for (int j : group) {
                const auto other = identity(rows.at(j));
                if (other == identity(rows.at(i)) || named.contains(other)) continue;
                named.append(other);
                others.append(name(rows.at(j)));
            }
            if (!others.isEmpty())
                rows[i].reasons.append(reason + others.join(QLatin1String(" y ")));
        }
    }
}

// A school row of the source: what it would store, and how the source has it.
struct SourceSchool {
    QVariantList values;  // codigo, deno, loca, provi, correo, domi, telefono
    QString codigo;       // as the source has it
    QString deno;         // as the source has it
    QStringList reasons;  // why it cannot be stored; empty: it is stored

    QString label() const { return QStringLiteral("Centro %1 (código %2)").arg(deno, codigo); }
};

void copySchools(Database& db, QSqlDatabase& source, Importer::Result& result) {
    const auto w = widths(db, QStringLiteral("centro"));
    const int wCodigo = w.value("codigo");
    // Every row is read before any is written: whether a row can be stored
    // depends on the others.
    QList<SourceSchool> schools;
    {
        QSqlQuery q(source);
        execSource(q, QStringLiteral("select codigo,deno,domi,tfno,loca,email,prov,x.literal "
                                     "from d_gene d,Lprovinc x where d.prov=x.clave"));
        while (q.next()) {
            SourceSchool s;
            // Field order: codigo, deno, loca, provi, correo, domi, telefono.
            s.values = {fit(q.value(0), wCodigo),
                        fit(q.value(1), w.value("deno")),
                        fit(q.value(4), w.value("loca")),
                        fit(q.value(7), w.value("provi")),
                        fit(q.value(5), w.value("correo")),
                        fit(q.value(2), w.value("domi")),
                        fit(q.value(3), w.value("telefono"))};
            s.codigo = asText(q.value(0));
            s.deno = asText(q.value(1));
            // Cut, a code would be another school's, and two schools one row.
            if (!fitsWhole(s.codigo, wCodigo))
                s.reasons.append(tooLong(QStringLiteral("el código"), wCodigo));
            schools.append(s);
        }
        if (q.lastError().isValid()) throw Error(sourceError(q.lastError()));
    }
    // Two schools whose codes differ in the source only by the blanks that the
    // field cuts away would be one row: each of them is left out, naming the
    // others. Rows of one same code are one school, which the later updates.
    leaveOutShared(
        schools,
        [&](const SourceSchool& s) -> std::optional<QString> {
            if (!fitsWhole(s.codigo, wCodigo)) return std::nullopt;
            return s.values.at(0).toString();
        },
        [](const SourceSchool& s) { return s.codigo; },
        [](const SourceSchool& s) { return s.deno; },
        QStringLiteral("tiene el mismo código que el centro "));

    RowIndex index;  // "centro" was emptied: only this run's rows are there
    for (const SourceSchool& s : std::as_const(schools)) {
        if (!s.reasons.isEmpty()) {
            result.leftOut.append({s.label(), s.reasons.join(QLatin1String("; "))});
            continue;
        }
        // Found again as it was stored.
        const qint64 rowid = index.find(s.values.at(0).toString());
        if (rowid) {
            QVariantList params = s.values;
            params.append(rowid);
            db.exec(QStringLiteral("UPDATE centro SET codigo=?, deno=?, loca=?, provi=?, "
                                   "correo=?, domi=?, telefono=? WHERE rowid=?"),
                    params);
        } else {
            db.exec(QStringLiteral("INSERT INTO centro (codigo, deno, loca, provi, correo, domi, "
                                   "telefono) VALUES (?,?,?,?,?,?,?)"),
                    s.values);
            index.add(s.values.at(0), db.lastInsertRowid());
        }
        ++result.schools;
    }
}

// A pupil row of the source: what it would store, and how the school knows it.
struct SourcePupil {
    QVariantList values;  // numero, norden, ape1, ape2, nomb, sexo, curso, grupo, cie
    QString numero;       // as the source has it
    QString grupo;        // as the source has it
    QStringList person;   // ape1, ape2, nomb, sexo, xcie as the source has them
    QStringList reasons;  // why it cannot be stored; empty: it is stored

    QString stored(int field) const { return values.at(field).toString(); }
    // "Pérez Gil, Ana", leaving out what is empty.
    QString name() const {
        QStringList surnames;
        for (int i : {0, 1})
            if (!person.at(i).trimmed().isEmpty()) surnames.append(person.at(i).trimmed());
        QString out = surnames.join(QLatin1Char(' '));
        const QString nomb = person.at(2).trimmed();
        if (!nomb.isEmpty()) out += out.isEmpty() ? nomb : QStringLiteral(", ") + nomb;
        return out;
    }
    QString place() const { return QStringLiteral("curso %1º, grupo %2").arg(stored(6), grupo); }
};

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

    // Every row is read before any is written: whether a row can be stored
    // depends on the others.
    QList<SourcePupil> pupils;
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
            SourcePupil p;
            // Field order: numero, norden, ape1, ape2, nomb, sexo, curso, grupo, cie.
            p.values = {fit(q.value(3), wNumero),
                        recNo,
                        fit(q.value(0), wApe1),
                        fit(q.value(1), wApe2),
                        fit(q.value(2), wNomb),
                        fit(q.value(7), wSexo),
                        fit(asText(q.value(5)).mid(1, 1), wCurso),
                        fit(q.value(6), wGrupo),
                        fit(q.value(4), wCie)};
            p.numero = asText(q.value(3));
            p.grupo = asText(q.value(6));
            p.person = QStringList{asText(q.value(0)), asText(q.value(1)), asText(q.value(2)),
                                   asText(q.value(7)), asText(q.value(4))};
            // Cut, the number would be another pupil's (the key of all his
            // results), the group would join another group's order, and the
            // CIE would no longer match his results in the reports.
            if (!fitsWhole(p.numero, wNumero))
                p.reasons.append(tooLong(QStringLiteral("el número"), wNumero));
            if (!fitsWhole(p.grupo, wGrupo))
                p.reasons.append(tooLong(QStringLiteral("el grupo"), wGrupo));
            if (!fitsWhole(asText(q.value(4)), wCie))
                p.reasons.append(tooLong(QStringLiteral("el CIE"), wCie));
            pupils.append(p);
        }
        if (q.lastError().isValid()) throw Error(sourceError(q.lastError()));
    }
    // Two different pupils under one number would be one row: each of them is
    // left out, naming the others. One pupil listed twice is one pupil.
    leaveOutShared(
        pupils,
        [&](const SourcePupil& p) -> std::optional<QString> {
            if (!fitsWhole(p.numero, wNumero)) return std::nullopt;
            return p.stored(0);
        },
        [](const SourcePupil& p) { return p.person; },
        [](const SourcePupil& p) { return QStringLiteral("%1 (%2)").arg(p.name(), p.place()); },
        QStringLiteral("tiene el mismo número que "));

    for (const SourcePupil& p : std::as_const(pupils)) {
        if (!p.reasons.isEmpty()) {
            // The others keep their places: a row left out leaves its own empty.
            result.leftOut.append(
                {QStringLiteral("%1 (número %2, %3)").arg(p.name(), p.numero, p.place()),
                 p.reasons.join(QLatin1String("; "))});
            continue;
        }
        const qint64 rowid = index.find(p.stored(0));
        if (rowid) {
            QVariantList params = p.values;
            params.append(rowid);
            db.exec(QStringLiteral("UPDATE alumnos SET numero=?, norden=?, ape1=?, ape2=?, "
                                   "nomb=?, sexo=?, curso=?, grupo=?, cie=? WHERE rowid=?"),
                    params);
        } else {
            db.exec(QStringLiteral("INSERT INTO alumnos (numero, norden, ape1, ape2, nomb, sexo, "
                                   "curso, grupo, cie) VALUES (?,?,?,?,?,?,?,?,?)"),
                    p.values);
            index.add(p.values.at(0), db.lastInsertRowid());
        }
        ++result.pupils;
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
