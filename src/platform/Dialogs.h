#pragma once

#include <QMessageBox>
#include <QString>

// Every message box of the program goes through here and shows a
// QMessageBox. Tests put a presenter of their own in its place, which
// answers the boxes and keeps what they said; the program itself has no
// other presenter.
namespace Dialogs {

// The program's name, the caption of a plain message and of the error box.
QString programName();

// A message box with the given caption, icon and buttons; returns the button
// pressed (Escape or the close box give the escape button). Details, when
// given, are shown on request in a scrolling area below the text: for lists
// too long for the box itself.
QMessageBox::StandardButton show(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                                 const QString& text,
                                 QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                 QMessageBox::StandardButton defaultButton = QMessageBox::NoButton,
                                 const QString& details = QString());

// A plain message: the program's name as caption, no icon, an OK button.
void plainMessage(const QString& text);

// The application's default error box.
void errorBox(const QString& text);

// What shows the boxes in place of QMessageBox.
class Presenter {
public:
    virtual ~Presenter() = default;
    virtual QMessageBox::StandardButton show(QWidget* parent, QMessageBox::Icon icon,
                                             const QString& caption, const QString& text,
                                             QMessageBox::StandardButtons buttons,
                                             QMessageBox::StandardButton defaultButton,
                                             const QString& details) = 0;
};

// Puts `presenter` in place of QMessageBox (null: QMessageBox again); the
// caller keeps it alive while it is in place.
void setPresenter(Presenter* presenter);

}  // namespace Dialogs
