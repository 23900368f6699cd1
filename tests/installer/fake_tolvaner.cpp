#include <QCoreApplication>
#include <cstdio>

#include "platform/InstanceGuard.h"

// Stands in for the main program started from an installation folder: it
// holds the program's instance guard until it is ended.
int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (CheckPreviousInstance(quintptr(0), 1)) return 2;
    std::puts("running");
    std::fflush(stdout);
    return app.exec();
}
