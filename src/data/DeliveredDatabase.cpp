/*
 * Creates a new evaluation database file and fills it with its first rows. The file gets the
 * schema from kSchemaSql, a drawn shield PNG in Escudo, and an empty centre observation for
 * courses 3 and 6. It also lists the schema's index statements by index name.
 */
#include "data/DeliveredDatabase.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

#include "data/Database.h"
#include "data/SchemaSql.h"

namespace DeliveredDatabase {

QByteArray shieldPng() {
    // A plain heraldic shield: quartered red and gold under a crown of three
    // points. Drawn with shapes only, so no font is needed.
    QImage img(120, 140, QImage::Format_ARGB32);
    // The transparent fill leaves the area around the shield and crown see-through in the saved
    // PNG.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shield;
    shield.moveTo(10, 30);
    shield.lineTo(110, 30);
    shield.lineTo(110, 85);
    shield.cubicTo(110, 115, 80, 130, 60, 138);
    shield.cubicTo(40, 130, 10, 115, 10, 85);
    shield.closeSubpath();
    // The quarters meet at x=60 and y=85. Their rectangles extend past the curved bottom, so
    // clipping keeps the colour inside the outline.
    p.setClipPath(shield);
    p.fillRect(QRect(10, 30, 50, 55), QColor(178, 34, 34));
    p.fillRect(QRect(60, 30, 50, 55), QColor(218, 165, 32));
    p.fillRect(QRect(10, 85, 50, 55), QColor(218, 165, 32));
    p.fillRect(QRect(60, 85, 50, 55), QColor(178, 34, 34));
    // Clipping is turned off first so the 3-pixel outline is not cut in half at the shield's edge.
    p.setClipping(false);
    p.setPen(QPen(QColor(60, 40, 20), 3));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shield);
    QPainterPath crown;
    crown.moveTo(25, 26);
    crown.lineTo(25, 8);
    crown.lineTo(42, 18);
    crown.lineTo(60, 2);
    crown.lineTo(78, 18);
    crown.lineTo(95, 8);
    crown.lineTo(95, 26);
    crown.closeSubpath();
    p.setBrush(QColor(218, 165, 32));
    p.drawPath(crown);
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes;
}

QList<Database::Index> indexes() {
    // The regular expression is compiled once. It matches only statements written with "IF NOT
    // EXISTS". "CREATE INDEX IF NOT EXISTS ix ON t(a);" gives the name ix and the whole statement,
    // including the semicolon.
    static const QRegularExpression statement(
        QStringLiteral("CREATE INDEX IF NOT EXISTS (\\w+) ON [^;]*;"));
    QList<Database::Index> out;
    auto it = statement.globalMatch(QString::fromUtf8(kSchemaSql));
    while (it.hasNext()) {
        const auto m = it.next();
        out.append({m.captured(1), m.captured(0)});
    }
    return out;
}

void create(const QString& path, const QString& key) {
    Database::create(path, key, QString::fromUtf8(kSchemaSql));
    Database db;
    db.setPath(path);
    db.setKey(key);
    db.connect();
    // The shield and observation inserts are committed together by commit().
    Transaction t(db);
    // The PNG is bound as a parameter, and nudo stays Null.
    db.exec(QStringLiteral("INSERT INTO Escudo (blason, nudo) VALUES (?, NULL)"), {shieldPng()});
    db.exec(
        QStringLiteral("INSERT INTO Observacentro (id, observacen) VALUES ('3', ''), ('6', '')"));
    t.commit();
}

}  // namespace DeliveredDatabase
