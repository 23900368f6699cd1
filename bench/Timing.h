#pragma once

#include <QElapsedTimer>
#include <QList>
#include <algorithm>
#include <functional>

// Timing helpers shared by the measurements.
namespace Timing {

// Best of `runs` runs of body, in seconds; prepare runs untimed before each.
inline double best(int runs, const std::function<void()>& body,
                   const std::function<void()>& prepare = {}) {
    double result = 1e99;
    for (int i = 0; i < runs; ++i) {
        if (prepare) prepare();
        QElapsedTimer t;
        t.start();
        body();
        result = std::min(result, t.nsecsElapsed() / 1e9);
    }
    return result;
}

inline double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

}  // namespace Timing
