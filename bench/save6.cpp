// One pupil's save on the 6th-year answer form (both rows, 256 item fields)
// on a database of 300 pupils, against the same two rows written with raw
// prepared statements in one transaction: one save of each in turn, so that
// a slow spell of the disk hits both.
#include <sqlite3.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>
#include <cstdio>
#include <functional>

#include "School.h"
#include "Timing.h"
#include "data/Datos.h"
#include "grading/Calificar6.h"
#include "grading/Cells6.h"
#include "support/TestEnv.h"

namespace {

// The pupil saved in main is numero(150), the middle of the pupils inserted here.
constexpr int kPupils = 300;
const int kSaves = Timing::runs(200);

// Pads to six digits with zeros, so 150 becomes "000150". The same text is inserted into every
// table and later bound in the raw UPDATE's WHERE, so both saves match the same rows.
QString numero(int i) { return QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')); }

// A complete pupil: choice items on their key, open items "1", lists "0,5".
Cells6::Answers fullAnswers() {
    Cells6::Answers a;
    for (int i = 0; i < Cells6::kCount; ++i) {
        const Cells6::Cell& c = Cells6::cells()[i];
        // A choice cell gets the single Latin-1 character of its key as its text.
        if (c.kind == Cells6::Kind::Choice) a[i].text = QString(QChar::fromLatin1(c.key));
        if (c.kind == Cells6::Kind::Open) a[i].text = QStringLiteral("1");
        // This runs after the two kind checks, so a list cell ends with the text "0,5" and the
        // index 1 whatever was set above.
        if (c.isList()) a[i] = {QStringLiteral("0,5"), 1};
    }
    return a;
}

// Each column is named once in `cols`: numero, cie, then each cell's field in cells() order. The
// value lists built below must follow that same order.
void fillDatabase(const Cells6::Answers& a) {
    QStringList cols{"numero", "cie"};
    for (const auto& c : Cells6::cells()) cols << QLatin1String(c.field);
    // There is one placeholder per column, which is kCount + 2 in all.
    const QStringList marks(cols.size(), QStringLiteral("?"));
    Transaction tx(*DMdatos->BDID);
    for (int p = 1; p <= kPupils; ++p) {
        DMdatos->BDID->exec(
            QStringLiteral("INSERT INTO alumnos (numero, cie, curso, grupo, norden, "
                           "nomb, ape1, sexo) VALUES (?,?,'6','A',?,?,?,'H')"),
            {numero(p), QStringLiteral("CIE%1").arg(p), p, QStringLiteral("Nombre"),
             QStringLiteral("Apellido")});
        QVariantList answers{numero(p), QStringLiteral("CIE%1").arg(p)};
        // `points` copies the two key values before any item is appended, so both rows start with
        // numero and cie.
        QVariantList points = answers;
        for (int i = 0; i < Cells6::kCount; ++i) {
            answers << *Cells6::answer(Cells6::cells()[i], a[i]);
            points << *Cells6::point(Cells6::cells()[i], a[i]);
        }
        // The first letter of the table name picks the values: "Respuestas" gets `answers`, and
        // "Puntuacion" gets `points`.
        for (const char* table : {"Respuestas", "Puntuacion"})
            DMdatos->BDID->exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                    .arg(QLatin1String(table), cols.join(','), marks.join(',')),
                                table[0] == 'R' ? answers : points);
    }
    tx.commit();
}

// SQLITE_OK and SQLITE_DONE both count as success; DONE is what sqlite3_step returns after an
// UPDATE. Any other code prints the connection's message and ends the benchmark with status 1.
void check(int rc, sqlite3* db) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    Timing::offscreenUnlessSet();
    QApplication app(argc, argv);
    TestEnv env;
    const Cells6::Answers answers = fullAnswers();
    fillDatabase(answers);
    const QString who = numero(kPupils / 2);

    // The form's own save, as the button runs it.
    TFrmcalificar6 form;
    // "CIE150" matches the cie inserted for pupil 150, so the form saves an existing pupil.
    form.Lalu6->setText(QStringLiteral("CIE%1").arg(kPupils / 2));
    form.Lnumero6->setText(who);
    // Each cell is either a line edit or a combo box. It gets the same answers the database
    // already holds.
    for (int i = 0; i < Cells6::kCount; ++i) {
        if (auto* e = qobject_cast<QLineEdit*>(form.cell(i))) e->setText(answers[i].text);
        if (auto* l = qobject_cast<QComboBox*>(form.cell(i))) l->setCurrentIndex(answers[i].index);
    }
    // The peer: two prepared UPDATEs of the same rows in one transaction, on
    // a connection of its own to the same file.
    sqlite3* db = BenchSchool::open(env.databasePath(), env.key());
    // The SET list has kCount + 2 placeholders, and the WHERE adds one more.
    QStringList sets{"numero = ?", "cie = ?"};
    for (const auto& c : Cells6::cells()) sets << QLatin1String(c.field) + QStringLiteral(" = ?");
    sqlite3_stmt* stmts[2];
    const char* tables[2] = {"Respuestas", "Puntuacion"};
    for (int t = 0; t < 2; ++t) {
        const QByteArray sql = QStringLiteral("UPDATE %1 SET %2 WHERE numero = ?")
                                   .arg(QLatin1String(tables[t]), sets.join(','))
                                   .toUtf8();
        // Both statements are prepared once, outside the timed saves.
        check(sqlite3_prepare_v2(db, sql.constData(), -1, &stmts[t], nullptr), db);
    }
    // The values are encoded to UTF-8 once, in placeholder order, and the last one is the WHERE
    // key. They must live until the statements are finalized, because they are bound with
    // SQLITE_STATIC, which does not copy them.
    QList<QByteArray> values[2];
    for (int t = 0; t < 2; ++t) {
        values[t] << who.toUtf8() << form.Lalu6->text().toUtf8();
        for (int i = 0; i < Cells6::kCount; ++i) {
            const auto& c = Cells6::cells()[i];
            values[t] << (t == 0 ? *Cells6::answer(c, answers[i]) : *Cells6::point(c, answers[i]))
                             .toUtf8();
        }
        values[t] << who.toUtf8();
    }
    auto raw = [&] {
        // IMMEDIATE takes the write lock as the transaction opens.
        check(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db);
        for (int t = 0; t < 2; ++t) {
            for (int k = 0; k < values[t].size(); ++k)
                sqlite3_bind_text(stmts[t], k + 1, values[t][k].constData(), values[t][k].size(),
                                  SQLITE_STATIC);
            check(sqlite3_step(stmts[t]), db);
            // The reset lets the statement step again on the next save.
            sqlite3_reset(stmts[t]);
        }
        check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    };
    QList<double> ours, peer;
    Timing::race(
        kSaves, [&] { form.BtnGrabar6Click(); }, raw, ours, peer);
    // The statements are finalized before the connection is closed.
    for (sqlite3_stmt* s : stmts) sqlite3_finalize(s);
    sqlite3_close(db);
    // The times are scaled by 1000 so they print in milliseconds.
    for (double& t : ours) t *= 1000;
    for (double& t : peer) t *= 1000;

    std::printf("save6: %d pupils, %d saves of one pupil (2 rows, 256 item fields), in turn\n",
                kPupils, kSaves);
    std::printf("  form save     median %8.3f ms   worst %8.3f ms\n", Timing::median(ours),
                Timing::worst(ours));
    std::printf("  raw prepared  median %8.3f ms   worst %8.3f ms\n", Timing::median(peer),
                Timing::worst(peer));
    std::printf("ratio (medians): %s\n", qPrintable(Timing::ratioText(Timing::ratio(ours, peer))));
    return 0;
}
