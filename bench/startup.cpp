// Start-up: time from starting the program to its main window's first paint
// (the program says "shown" on its output and ends), against two bare Qt
// programs, each to its own window's first paint: one empty window, and one
// window with the same widgets as the program's main window. The three run
// in turn, one start each.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <cstdio>

#include "Timing.h"
#include "support/TestEnv.h"

namespace {

// Milliseconds to "shown"; -1 when the program never said it.
double runOnce(const QString& program, const QProcessEnvironment& env) {
    QProcess p;
    p.setProcessEnvironment(env);
    QElapsedTimer t;
    t.start();
    p.start(program);
    double ms = -1;
    QByteArray out;
    while (ms < 0 && p.waitForReadyRead(60000)) {
        out += p.readAllStandardOutput();
        if (out.contains("shown")) ms = t.nsecsElapsed() / 1e6;
    }
    p.waitForFinished(60000);
    if (p.exitCode() != 0 || ms < 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program),
                     p.readAllStandardError().constData());
        std::exit(1);
    }
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    TestEnv env(TestEnv::NoDataModule);
    auto pe = QProcessEnvironment::systemEnvironment();
    pe.insert("TOLVANER_CONFIG", env.configPath());
    pe.insert("TOLVANER_EXIT_WHEN_SHOWN", "1");
    if (!pe.contains("QT_QPA_PLATFORM")) pe.insert("QT_QPA_PLATFORM", "offscreen");

    constexpr int kRuns = 30;
    const QString programs[] = {TOLVANER_PROGRAM_BIN, BENCH_PEER_BARE_WINDOW,
                                BENCH_PEER_BARE_WIDGETS};
    QList<double> times[3];
    // The first start of each warms the file cache (and, for the program,
    // derives and keeps the database's key, as a first start does).
    for (int i = 0; i <= kRuns; ++i)
        for (int k = 0; k < 3; ++k) {
            const double ms = runOnce(programs[k], pe);
            if (i > 0) times[k].append(ms);
        }
    const double a = Timing::median(times[0]), b = Timing::median(times[1]),
                 c = Timing::median(times[2]);
    std::printf("start-up to the first paint (medians of %d starts in turn)\n", kRuns);
    std::printf("  Tolvaner                          %7.1f ms\n", a);
    std::printf("  bare window, same widgets         %7.1f ms\n", c);
    std::printf("  bare empty window                 %7.1f ms\n", b);
    std::printf("ratio (Tolvaner / same widgets): %s\n",
                qPrintable(Timing::ratioText(Timing::ratio(times[0], times[2]))));
    std::printf("ratio (Tolvaner / bare window): %s\n",
                qPrintable(Timing::ratioText(Timing::ratio(times[0], times[1]))));
    return 0;
}
