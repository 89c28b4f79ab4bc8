#pragma once
// Wall and processor time of benchmark contenders, measured in turns so that a load change on
// a shared machine hits them alike.

#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>
#include <vector>

namespace lumadesk::bench {

struct Cost {
    double wall = 0;
    double cpu = 0; // every thread of the process
};

inline double ProcessCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

inline Cost Measure(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = ProcessCpuSeconds();
    work();
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
            ProcessCpuSeconds() - cpuStart};
}

inline double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The medians of each contender over the rounds.
inline std::vector<Cost> Interleaved(const std::vector<std::function<void()>>& contenders,
                                     int rounds) {
    std::vector<std::vector<double>> walls(contenders.size());
    std::vector<std::vector<double>> cpus(contenders.size());
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t i = 0; i < contenders.size(); ++i) {
            const Cost cost = Measure(contenders[i]);
            walls[i].push_back(cost.wall);
            cpus[i].push_back(cost.cpu);
        }
    }
    std::vector<Cost> medians;
    for (std::size_t i = 0; i < contenders.size(); ++i) {
        medians.push_back({Median(walls[i]), Median(cpus[i])});
    }
    return medians;
}

} // namespace lumadesk::bench
