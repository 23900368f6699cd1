#pragma once

#include <QBuffer>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include "Waits.h"

// Reading what the report layer wrote, with poppler's tools.
namespace ReportFiles {

// A tool's standard output; a null text when the tool is not installed, and a
// text no tool writes when it failed or did not end.
inline QString runTool(const QString& tool, const QStringList& args) {
    if (QStandardPaths::findExecutable(tool).isEmpty()) return QString();
    QProcess p;
    p.start(tool, args);
    if (const QString why = Waits::succeeded(p); !why.isEmpty()) {
        qWarning("%s", qPrintable(why));
        return QStringLiteral("<%1 failed>").arg(tool);
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The pages of a PDF file, -1 when unknown.
inline int pdfPages(const QString& pdf) {
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)"))
                       .match(runTool(QStringLiteral("pdfinfo"), {pdf}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The words of a PDF's text, in order, however they are spaced.
inline QStringList pdfWords(const QString& pdf) {
    return runTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")})
        .split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

// The words of one page of a PDF's text (pages counted from 1), in the
// page's reading order; boxes that stand close keep their words apart.
inline QStringList pdfWords(const QString& pdf, int page) {
    const QString n = QString::number(page);
    return runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-f"), n,
                                                 QStringLiteral("-l"), n, pdf, QStringLiteral("-")})
        .split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

// An image as the bytes of a file of the format.
inline QByteArray imageBytes(const QImage& img, const char* format = "PNG") {
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, format);
    return bytes;
}

}  // namespace ReportFiles
