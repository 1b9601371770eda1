#pragma once

#include <algorithm>
#include <vector>

/** A statistic for --benchmark_repetitions: on a shared machine the quickest
    repetition is the steadiest figure, since other work only ever adds time. */
inline double quickest (const std::vector<double>& values)
{
    return *std::min_element (values.begin(), values.end());
}
