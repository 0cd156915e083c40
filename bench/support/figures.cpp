/*
 * Reads the load from procfs and picks percentiles from a sorted copy, so the caller's samples
 * keep their order.
 */
#include "bench/support/figures.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>

namespace benchfigures {

double LoadAverage()
{
    double load = 0;
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1)
            load = 0;
        std::fclose(f);
    }
    return load;
}

double Percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // Ranks count from 1: for 15 values, p = 50 gives ceil(7.5) = 8, index 7; p = 0 gives rank 0,
    // held at index 0.
    const std::size_t rank = static_cast<std::size_t>(std::ceil(p / 100.0 * double(values.size())));
    return values[std::min(values.size() - 1, rank == 0 ? 0 : rank - 1)];
}

}  // namespace benchfigures
