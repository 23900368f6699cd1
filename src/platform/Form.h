#pragma once

#include <QDialog>

class QCloseEvent;
class QShowEvent;

// What every form of the program does alike.
// - It closes only the way it says: Escape does not close it and no button is
//   pressed by Enter, so that no typed answer is lost by a stray key.
// - Its show handler (FormShow) runs at its first showing, or at every one;
//   restoring a minimised form is no new showing. When the handler fails, the
//   form closes itself and the error is shown over the window beneath it.
// - A close asked by the window system (the close box, Alt+F4) is refused by
//   a form that closes only by its own buttons, and by any form while it is
//   busy.
class Form : public QDialog {
    Q_OBJECT
public:
    enum class Showing { First, Every };
    enum class WindowClose { Allowed, Refused };

    explicit Form(QWidget* parent, Showing showing = Showing::First,
                  WindowClose windowClose = WindowClose::Allowed);

    // The form's show handler; nothing unless the form has one.
    virtual void FormShow() {}

    // Busy: the form's own work lets window messages through meanwhile.
    void setBusy(bool busy);
    bool busy() const { return m_busy; }

    void setVisible(bool visible) override;

protected:
    // The form's own answer to becoming busy or free again.
    virtual void busyChanged(bool busy) { Q_UNUSED(busy); }

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void loadingFailed(const QString& text);

    Showing m_showing;
    WindowClose m_windowClose;
    bool m_shown = false;
    bool m_busy = false;
    bool m_keysDisarmed = false;
};
