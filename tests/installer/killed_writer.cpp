#include <QCoreApplication>
#include <cstdio>

#include "data/Database.h"

// A save that never ends, for a test to kill: opens the database (path and
// key given), adds a pupil and his answer rows in one transaction with a
// cache so small that the engine writes into the file before the commit,
// says "written" and waits.
int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (argc != 3) return 2;
    Database db;
    db.setPath(QString::fromLocal8Bit(argv[1]));
    db.setKey(QString::fromLocal8Bit(argv[2]));
    db.connect();
    db.exec(QStringLiteral("PRAGMA cache_size = 10"));
    db.beginTransaction();
    db.exec(
        QStringLiteral("INSERT INTO alumnos (numero, curso, grupo, norden) "
                       "VALUES ('999999', '6', 'A', 1)"));
    for (int i = 0; i < 500; ++i)
        db.exec(QStringLiteral("INSERT INTO Respuestas (numero, cie, ct11, ct12, ct13) "
                               "VALUES (?, ?, 'A', 'B', 'C')"),
                {QString::number(i), QStringLiteral("CIE%1").arg(i, 13, 10, QLatin1Char('0'))});
    std::puts("written");
    std::fflush(stdout);
    return app.exec();
}
