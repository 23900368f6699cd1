#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QtGlobal>
#include <algorithm>
#include <cstdio>
#include <functional>

// Timing helpers shared by the measurements. Other work runs on these
// machines at the same time: a subject and its peer are run in turn, one
// run each, so that a slow spell hits both, and figures are medians.
namespace Timing {

// Programs measured without a display run offscreen; call before the
// application is made.
inline void offscreenUnlessSet() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
}

// The number of runs: `usual`, or BENCH_RUNS when set (fewer runs for a
// profiler).
inline int runs(int usual) {
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("BENCH_RUNS", &ok);
    return ok && n > 0 ? n : usual;
}

inline double seconds(const std::function<void()>& body) {
    QElapsedTimer t;
    t.start();
    body();
    return t.nsecsElapsed() / 1e9;
}

// Best of `runs` runs of body, in seconds.
inline double best(int runs, const std::function<void()>& body) {
    double result = 1e99;
    for (int i = 0; i < runs; ++i) result = std::min(result, seconds(body));
    return result;
}

inline double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    if (n == 0) return 0;
    return n % 2 ? values.at(n / 2) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2;
}

inline double worst(const QList<double>& values) {
    return values.isEmpty() ? 0 : *std::max_element(values.begin(), values.end());
}

// The ratio of the medians of two series measured in turn, and its spread:
// the lowest and highest ratio of the medians of each of `batches` equal
// parts of the runs, in the order they ran.
struct Ratio {
    double value = 0;
    double low = 0;
    double high = 0;
};

inline Ratio ratio(const QList<double>& subject, const QList<double>& peer, int batches = 3) {
    Ratio r;
    r.value = median(subject) / median(peer);
    r.low = r.high = r.value;
    const qsizetype n = std::min(subject.size(), peer.size());
    if (batches < 2 || n < batches) return r;
    r.low = 1e99;
    r.high = 0;
    for (int b = 0; b < batches; ++b) {
        const qsizetype from = n * b / batches, to = n * (b + 1) / batches;
        const double x = median(subject.mid(from, to - from)) / median(peer.mid(from, to - from));
        r.low = std::min(r.low, x);
        r.high = std::max(r.high, x);
    }
    return r;
}

inline QString ratioText(const Ratio& r) {
    return QStringLiteral("%1 (%2 to %3 over the batches)")
        .arg(r.value, 0, 'f', 2)
        .arg(r.low, 0, 'f', 2)
        .arg(r.high, 0, 'f', 2);
}

// Runs subject and peer in turn `runs` times (after one untimed run of each,
// which warms the caches); the times in seconds of each.
inline void race(int runs, const std::function<void()>& subject, const std::function<void()>& peer,
                 QList<double>& subjectTimes, QList<double>& peerTimes) {
    for (int i = 0; i <= runs; ++i) {
        const double a = seconds(subject);
        const double b = seconds(peer);
        if (i == 0) continue;
        subjectTimes.append(a);
        peerTimes.append(b);
    }
}

}  // namespace Timing
