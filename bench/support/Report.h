#pragma once
// Times an operation over a number of runs and prints its median, fastest and slowest.
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace zumir::bench {

// prepare runs before each measured run and is not timed.
inline void Report(const char* name, int runs, const std::function<void()>& prepare,
                   const std::function<void()>& measured) {
    std::vector<double> ms;
    ms.reserve(static_cast<std::size_t>(runs));
    for (int i = 0; i < runs; ++i) {
        prepare();
        QElapsedTimer timer;
        timer.start();
        measured();
        ms.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%-28s median %8.3f ms   min %8.3f ms   max %8.3f ms   (%d runs)\n", name,
                ms[ms.size() / 2], ms.front(), ms.back(), runs);
}

} // namespace zumir::bench
