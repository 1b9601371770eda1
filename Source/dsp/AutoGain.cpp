#include "AutoGain.h"

#include "kwcore/colour/Double2.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace knurl::dsp
{
namespace
{
    using kwcore::colour::Double2;
    using kwcore::colour::splat;

    constexpr double silence = 0.000001;
    constexpr float minus12Db = 0.251188643150958f;
} // namespace

void AutoGain::Glide::retarget (float next) noexcept
{
    // A target within rounding of the one it already heads for would restart the ramp.
    const float difference = std::abs (next - target);
    if (difference <= std::numeric_limits<float>::epsilon() * std::max (next, target)
        || difference < std::numeric_limits<float>::min())
        return;
    target = next;
    if (length <= 0)
    {
        current = next;
        countdown = 0;
        return;
    }
    countdown = length;
    step = std::exp ((std::log (std::abs (target)) - std::log (std::abs (current))) / (float) countdown);
}

void AutoGain::Glide::write (float* out, int count) noexcept
{
    int i = 0;
    for (; i < count && countdown > 0; ++i)
    {
        --countdown;
        current = countdown > 0 ? current * step : target;
        out[i] = current;
    }
    std::fill (out + i, out + count, target);
}

void AutoGain::prepare (double sampleRate) noexcept
{
    coefficient = 1.0 - std::exp (-1.0 / (1.5 * sampleRate));
    const double keep = 1.0 - coefficient;
    decayOver[0] = 1.0;
    for (int j = 0; j < interval; ++j)
    {
        weightAt[j] = coefficient * decayOver[j];
        decayOver[j + 1] = decayOver[j] * keep;
    }
    meanDry = meanProcessed = 0.0;
    counter = 0;
    glide = {};
    glide.length = (int) std::floor (0.05 * sampleRate);
}

void AutoGain::evaluate (bool enabled) noexcept
{
    float next = glide.target;
    if (! enabled)
        next = 1.0f;
    else if (meanDry > silence && meanProcessed > silence)
    {
        const double r = 10.0 * std::log10 (meanDry / meanProcessed);
        next = r < -12.0 ? minus12Db : (float) std::pow (10.0, std::min (r, 12.0) / 20.0);
    }
    glide.retarget (next);
}

void AutoGain::updateMeans (const float* const* dry, const float* const* processed, int n, int from, int length,
                            float* factor) noexcept
{
    // The glide's first length − 1 factors come in the same loop: its one multiply per sample
    // waits on the last, and the sums have work to overlap with it. These are exactly the
    // steps Glide::write takes: multiplies while the ramp has more than one sample left,
    // then the target.
    const int steps = std::max (0, std::min (length - 1, glide.countdown - 1));
    float current = glide.current;
    const float step = glide.step;

    // (dry, processed) side by side, with two partial sums so that the additions do not wait on each other.
    Double2 sums[2] {};
    const float* d0 = dry[0] + from;
    const float* p0 = processed[0] + from;
    const float* d1 = dry[n > 1 ? 1 : 0] + from;
    const float* p1 = processed[n > 1 ? 1 : 0] + from;
    const double perChannel = n > 1 ? 0.5 : 1.0;
    for (int i = 0; i < length; ++i)
    {
        const Double2 first { d0[i], p0[i] }, second { d1[i], p1[i] };
        const Double2 power = n > 1 ? first * first + second * second : first * first;
        sums[i & 1] = sums[i & 1] + splat (weightAt[length - 1 - i] * perChannel) * power;
        if (i < steps)
            factor[i] = current = current * step;
    }
    const Double2 total = sums[0] + sums[1];
    meanDry = decayOver[length] * meanDry + total[0];
    meanProcessed = decayOver[length] * meanProcessed + total[1];

    glide.current = current;
    glide.countdown -= steps;
    glide.write (factor + steps, length - 1 - steps);
}

bool AutoGain::process (const float* const* dry, const float* const* processed, int n, int numSamples, bool enabled,
                        float* factor) noexcept
{
    const float first = glide.current;
    bool constant = glide.countdown == 0;
    for (int start = 0; start < numSamples;)
    {
        // The run ends at the block's end or at the sample that completes an interval.
        const int length = std::min (numSamples - start, interval - counter);
        updateMeans (dry, processed, n, start, length, factor + start);
        counter += length;

        // The evaluation comes after the interval's last sample has entered the means,
        // and before that sample takes its factor.
        if (counter == interval)
        {
            counter = 0;
            evaluate (enabled);
        }
        glide.write (factor + start + length - 1, 1);
        constant = constant && glide.countdown == 0 && glide.current == first;
        start += length;
    }
    return constant;
}
} // namespace knurl::dsp
