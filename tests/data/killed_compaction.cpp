#include <QCoreApplication>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "data/Database.h"
#include "platform/Error.h"
#include "support/FileEvents.h"

// A compaction that a test kills at a chosen moment: compacts the database
// (path and key given) and opens it again, as the main window does, and dies,
// as from a kill, once the engine has opened, written or closed the file
// named (its name without the folder) for the n-th time. Prints "compacted"
// when it got through.
int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (argc != 6) return 2;
    const std::string watched = argv[3];
    const std::string operation = argv[4];
    int left = std::atoi(argv[5]);
    const FileEvents killing([&](const char* name, FileEvents::Operation done) {
        static const char* const kNames[] = {"open", "write", "close"};
        if (name == watched && operation == kNames[int(done)] && --left == 0) std::raise(SIGKILL);
    });

    Database db;
    db.setPath(QString::fromLocal8Bit(argv[1]));
    db.setKey(QString::fromLocal8Bit(argv[2]));
    try {
        db.compact();
        db.connect();
    } catch (const Error& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    std::puts("compacted");
    return 0;
}
