#pragma once

#include <QHash>
#include <QString>
#include <QVariant>
#include <functional>
#include <initializer_list>
#include <utility>

namespace Report {

// The values a template prints by name ("[fecha]"). The template's own
// variables live here; the owning form answers through its value handler,
// which may replace a variable's value or leave it as it is. Names are
// compared without regard to case.
class NamedValues {
public:
    // The owning form's value handler: sets `value` for the names it knows,
    // leaves it untouched for the others.
    using Handler = std::function<void(const QString& name, QVariant& value)>;

    void setHandler(Handler handler) { m_handler = std::move(handler); }

    // A handler over a list of names and the texts they answer (read when
    // asked, so the form may change them between reports).
    static Handler answering(std::initializer_list<std::pair<QString, const QString*>> names);

    // True when `name` is `expected`, without regard to case.
    static bool is(const QString& name, const QString& expected) {
        return name.compare(expected, Qt::CaseInsensitive) == 0;
    }

    // The template's own variable.
    void set(const QString& name, const QVariant& value) { m_vars.insert(name.toLower(), value); }

    // A name's value: the template's variable (empty when it has none), then
    // the form's answer if it gives one.
    QVariant value(const QString& name) const;
    QString text(const QString& name) const { return value(name).toString(); }

    // Replaces every "[name]" in the text by the name's value.
    QString expand(const QString& text) const;

private:
    Handler m_handler;
    QHash<QString, QVariant> m_vars;
};

}  // namespace Report
