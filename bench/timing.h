// Timing of repeated calls inside one process, shared by the in-process
// benchmarks (the walk floor and the change-check driver).
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace Bench {

// Runs `call` once to warm caches, then `calls` times, each timed with the
// steady clock; prints "median_ms M p10_ms A p90_ms B calls N" on stdout, the
// line run_bench reads.
template <typename Call> void TimeCalls(int calls, Call call)
{
    using Clock = std::chrono::steady_clock;
    call();
    std::vector<double> ms;
    ms.reserve(calls);
    for (int i = 0; i < calls; ++i) {
        const auto start = Clock::now();
        call();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    const auto at = [&](double q) { return ms[static_cast<std::size_t>(q * (ms.size() - 1) + 0.5)]; };
    std::printf("median_ms %.4f p10_ms %.4f p90_ms %.4f calls %d\n", at(0.5), at(0.1), at(0.9), calls);
}

// The count argument of a benchmark program: a positive number, else 0.
inline int CallCount(const char* text)
{
    const int n = std::atoi(text);
    return n > 0 ? n : 0;
}

}  // namespace Bench
