#pragma once

#include <QString>

class QWidget;

// The file dialogs of the program: Qt's own rather than the desktop's, so
// that they speak the program's Spanish on any machine, with the dates and
// sizes of the files in the program's locale. Each returns the path chosen,
// or an empty text when the user cancels.
namespace FileDialogs {

QString openFileName(QWidget* parent, const QString& caption, const QString& folder,
                     const QString& filter);

// `path` is the proposed file; `chosenFilter`, when given, is the filter
// offered first and receives the one the user chose.
QString saveFileName(QWidget* parent, const QString& caption, const QString& path,
                     const QString& filter, QString* chosenFilter = nullptr);

}  // namespace FileDialogs
