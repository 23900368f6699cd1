// Start-up: time from starting the program to its main window shown (the
// program says "shown" on its output and ends), against a bare Qt program that shows one empty
// window, measured alternately in the same run.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <algorithm>
#include <cstdio>

#include "Timing.h"
#include "support/TestEnv.h"

namespace {

double runOnce(const QString& program, const QProcessEnvironment& env) {
    QProcess p;
    p.setProcessEnvironment(env);
    QElapsedTimer t;
    t.start();
    p.start(program);
    double ms = -1;
    while (ms < 0 && p.waitForReadyRead(60000))
        if (p.readAllStandardOutput().contains("shown")) ms = t.nsecsElapsed() / 1e6;
    p.waitForFinished(60000);
    if (p.exitCode() != 0) std::fprintf(stderr, "%s failed\n", qPrintable(program));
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

    constexpr int kRuns = 21;
    QList<double> program, bare;
    runOnce(TOLVANER_PROGRAM_BIN, pe);  // warm the file cache
    runOnce(BENCH_PEER_BARE_WINDOW, pe);
    for (int i = 0; i < kRuns; ++i) {
        program.append(runOnce(TOLVANER_PROGRAM_BIN, pe));
        bare.append(runOnce(BENCH_PEER_BARE_WINDOW, pe));
    }
    const double a = Timing::median(program), b = Timing::median(bare);
    std::printf("startup: Tolvaner %.1f ms, bare Qt window %.1f ms (medians of %d), ratio %.2f\n",
                a, b, kRuns, a / b);
    return 0;
}
