/*
 * Builds the data module that the forms share. The constructor creates the evaluation database
 * with its path, key and required tables, and then the queries, tables, data sources and in-memory
 * tables that read it. Each object is owned by the module and named for lookup. Q6 must exist
 * before Observaciones6 is linked to it as master, and connecting comes last so that the key and
 * required tables are already set. The global DMdatos points to the one instance.
 */
#include "data/Datos.h"

// Starts null. The destructor clears it only when it still points to the instance being destroyed.
TDMdatos* DMdatos = nullptr;

// The course-3 pupils, in norden order, with only the fields needed to identify and group them.
const char* const TDMdatos::kQ3Sql =
    "SELECT cie,numero,norden,grupo FROM alumnos where curso='3' order by norden";
// A Null part of the name joins as an empty text, so that a pupil with one
// surname keeps his name.
const char* const TDMdatos::kQ6Sql =
    "SELECT cie,numero,norden,grupo,sexo,"
    "coalesce(nomb,'')||' '||coalesce(ape1,'')||' '||coalesce(ape2,'') as alumno "
    "FROM alumnos where curso='6' order by norden";

// The module is passed as the last constructor argument, the parent, so it owns and deletes the
// object. For example, make<Query>(this, "Q3", BDID) builds Query(BDID, this) named "Q3".
template <typename T, typename... Args>
static T* make(QObject* owner, const char* name, Args&&... args) {
    auto* o = new T(std::forward<Args>(args)..., owner);
    o->setObjectName(QString::fromLatin1(name));
    return o;
}

// One Text field per name, all with the same width. With width 4, a longer text written to any of
// them is cut to 4 characters.
static QList<FieldDef> textFields(const QStringList& names, int width) {
    QList<FieldDef> out;
    for (const QString& n : names) out.append({n, FieldDef::Text, width});
    return out;
}

TDMdatos::TDMdatos(const QString& path, const QString& key, QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("DMdatos"));
    BDID = make<Database>(this, "BDID");
    BDID->setPath(path);
    BDID->setKey(key);
    // An empty or foreign file is refused at start-up, not by every form.
    BDID->setRequiredTables({QStringLiteral("alumnos"), QStringLiteral("centro"),
                             QStringLiteral("Respuestas"), QStringLiteral("Puntuacion"),
                             QStringLiteral("Respu3"), QStringLiteral("Puntu3"),
                             QStringLiteral("Observa6"), QStringLiteral("Observacentro"),
                             QStringLiteral("Escudo"), QStringLiteral("temporal")});
    BDID->setMarksInUse(true);

    Q3 = make<Query>(this, "Q3", BDID);
    Q3->setSql(QString::fromLatin1(kQ3Sql));
    DSQ3 = make<DataSource>(this, "DSQ3", Q3);
    Q6 = make<Query>(this, "Q6", BDID);
    Q6->setSql(QString::fromLatin1(kQ6Sql));
    DSQ6 = make<DataSource>(this, "DSQ6", Q6);
    RESPU2 = make<Table>(this, "RESPU2", BDID, QStringLiteral("Respuestas"));
    Puntu2 = make<Table>(this, "Puntu2", BDID, QStringLiteral("Puntuacion"));
    Tcentro = make<Table>(this, "Tcentro", BDID, QStringLiteral("centro"));
    RESPU3 = make<Table>(this, "RESPU3", BDID, QStringLiteral("Respu3"));
    Puntu3 = make<Table>(this, "Puntu3", BDID, QStringLiteral("Puntu3"));
    Talu = make<Table>(this, "Talu", BDID, QStringLiteral("alumnos"));
    // The rows are ordered by the fields of the table's alux index.
    Talu->setIndexName(QStringLiteral("alux"));
    // Writes go only to these fields. A 40-character surname written to ape1 is cut to 30. Opening
    // fails if the alumnos table lacks any of them.
    Talu->setPersistentFields({{"numero", FieldDef::Text, 6},
                               {"ape1", FieldDef::Text, 30},
                               {"ape2", FieldDef::Text, 30},
                               {"nomb", FieldDef::Text, 30},
                               {"cie", FieldDef::Text, 16},
                               {"sexo", FieldDef::Text, 1},
                               {"grupo", FieldDef::Text, 3},
                               {"curso", FieldDef::Text, 1},
                               {"codigo", FieldDef::Text, 8},
                               {"medidas", FieldDef::Text, 3},
                               {"norden", FieldDef::Integer, 0}});
    DSalu = make<DataSource>(this, "DSalu", Talu);
    Qayu = make<Query>(this, "Qayu", BDID);
    Observaciones6 = make<Table>(this, "Observaciones6", BDID, QStringLiteral("Observa6"));
    Observaciones6->setIndexName(QStringLiteral("numero"));
    // Keeps only the observations whose numero equals the current numero of Q6 and follows Q6's
    // moves. A new observation takes that numero.
    Observaciones6->setMaster(Q6, QStringLiteral("numero"));
    DSobserva6 = make<DataSource>(this, "DSobserva6", Observaciones6);
    Tescudo = make<Table>(this, "Tescudo", BDID, QStringLiteral("Escudo"));
    Qayu2 = make<Query>(this, "Qayu2", BDID);
    Qayuzz = make<Query>(this, "Qayuzz", BDID);

    // The centre's results, held in memory only and created open and empty: id is cut to 2
    // characters and every result field to 4.
    QList<FieldDef> centro{{"id", FieldDef::Text, 2}};
    centro += textFields({"CCT", "CMAT", "CCLCOM", "CCLEXP", "CLGLOBAL", "globalcentro", "Global_1",
                          "global_2", "global_3", "global_4", "global_5", "global_6", "global_7",
                          "global_8", "nota_g1", "nota_g2", "nota_g3", "nota_g4", "nota_g5",
                          "nota_g6", "nota_g7", "nota_g8"},
                         4);
    CDScentro = make<MemTable>(this, "CDScentro", centro);
    // The same per group, led by an integer orden that can order the groups.
    QList<FieldDef> grupo{{"orden", FieldDef::Integer, 0}, {"id", FieldDef::Text, 2}};
    grupo += textFields({"CCT", "CMAT", "CCLCOM", "CCLEXP", "CLGLOBAL", "globalcentro", "GRUPO"}, 4);
    CDScentrogrupo = make<MemTable>(this, "CDScentrogrupo", grupo);

    TTemporal = make<Table>(this, "TTemporal", BDID, QStringLiteral("temporal"));
    Qtemporal = make<Query>(this, "Qtemporal", BDID);

    // Last, so that a missing file or absent table makes the constructor throw only after
    // everything is configured.
    BDID->connect();
}

TDMdatos::~TDMdatos() {
    if (DMdatos == this) DMdatos = nullptr;
}
