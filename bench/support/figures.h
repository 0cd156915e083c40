// Small figures the load and latency benchmarks print.
#pragma once

#include <vector>

namespace benchfigures {

// The one-minute load average of the machine (0 where unknown): figures
// are only comparable between runs under similar load.
double LoadAverage();

// The p-th percentile (nearest rank) of `values`; 0 for none.
double Percentile(std::vector<double> values, double p);

}  // namespace benchfigures
