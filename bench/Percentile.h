#pragma once

// The p-th percentile (0..1) of the samples, the nearest rank: what the probes report.

#include <algorithm>
#include <cstddef>
#include <vector>

inline double Percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5)];
}
