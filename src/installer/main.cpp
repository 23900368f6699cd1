/*
 * Runs the installer window; any failed step makes the exit status 1.
 */
#include <QApplication>

#include "Form1.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    TForm1 Form1;
    Form1.show();
    const int status = app.exec();
    return Form1.failed() ? 1 : status;
}
