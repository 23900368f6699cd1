#include "platform/Form.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QShowEvent>
#include <exception>

#include "platform/Dialogs.h"

namespace {

// Swallows Escape, which QDialog turns into reject(), for one form.
class EscapeFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && watched == parent()) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

Form::Form(QWidget* parent, Showing showing, WindowClose windowClose)
    : QDialog(parent), m_showing(showing), m_windowClose(windowClose) {
    installEventFilter(new EscapeFilter(this));
}

void Form::setVisible(bool visible) {
    // Before QDialog picks a default button on showing: the form has none.
    if (visible && !m_keysDisarmed) {
        m_keysDisarmed = true;
        for (auto* button : findChildren<QPushButton*>()) {
            button->setAutoDefault(false);
            button->setDefault(false);
        }
    }
    QDialog::setVisible(visible);
}

void Form::setBusy(bool busy) {
    if (busy == m_busy) return;
    m_busy = busy;
    busyChanged(busy);
}

void Form::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous()) return;
    if (m_showing == Showing::First && m_shown) return;
    m_shown = true;
    try {
        FormShow();
    } catch (const std::exception& e) {
        loadingFailed(QString::fromUtf8(e.what()));
    } catch (...) {
        loadingFailed(QStringLiteral("Error desconocido."));
    }
}

void Form::loadingFailed(const QString& text) {
    // The form is still being shown: once its own run has begun, it ends
    // that run and closes, and only then the error shows, over the window
    // beneath. Ending it from within the error box's message loop instead
    // would close the form before its run begins, leaving an invisible
    // modal form that no one can end.
    QMetaObject::invokeMethod(
        this,
        [this, text] {
            done(QDialog::Rejected);
            QWidget* beneath = parentWidget() ? parentWidget()->window() : nullptr;
            Dialogs::show(beneath, QMessageBox::Critical, Dialogs::programName(), text);
        },
        Qt::QueuedConnection);
}

void Form::closeEvent(QCloseEvent* event) {
    if (event->spontaneous() && (m_busy || m_windowClose == WindowClose::Refused)) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
