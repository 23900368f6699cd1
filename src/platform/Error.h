#pragma once

#include <QString>
#include <stdexcept>

// The program's one exception type. Its text is what the user reads in the
// error box, so it never carries a secret.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};
