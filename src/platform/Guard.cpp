#include "platform/Guard.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>

void runGuarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        Dialogs::errorBox(QString::fromUtf8(e.what()));
    } catch (...) {
        Dialogs::errorBox(QStringLiteral("Error desconocido."));
    }
}

int runModal(std::unique_ptr<QDialog> dialog) {
    int result = QDialog::Rejected;
    runGuarded([&] { result = dialog->exec(); });
    dialog.reset();
    return result;
}

void runShowGuarded(QDialog* form, const std::function<void()>& body) {
    try {
        body();
    } catch (const std::exception& e) {
        const QString text = QString::fromUtf8(e.what());
        QTimer::singleShot(0, form, [form] { form->done(QDialog::Rejected); });
        Dialogs::errorBox(text);
    }
}

namespace {
// Swallows Escape (which QDialog turns into reject()) for one form.
class EscapeFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier &&
                watched == parent()) {
                if (event->type() == QEvent::KeyPress) return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};
}  // namespace

void disarmDefaultKeys(QDialog* form) {
    for (auto* button : form->findChildren<QPushButton*>()) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    form->installEventFilter(new EscapeFilter(form));
}
