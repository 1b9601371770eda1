#include "AutoGain.h"

#include <cmath>

namespace knurl::dsp
{
namespace
{
    constexpr double silence = 0.000001;
    constexpr float minus12Db = 0.251188643150958f;
} // namespace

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
    gain.reset (sampleRate, 0.05);
    gain.setCurrentAndTargetValue (1.0f);
}

void AutoGain::evaluate (bool enabled) noexcept
{
    float next = gain.getTargetValue();
    if (! enabled)
        next = 1.0f;
    else if (meanDry > silence && meanProcessed > silence)
    {
        const double r = 10.0 * std::log10 (meanDry / meanProcessed);
        next = r < -12.0 ? minus12Db : (float) std::pow (10.0, std::min (r, 12.0) / 20.0);
    }
    // Re-setting the same target would restart the glide.
    if (! juce::approximatelyEqual (next, gain.getTargetValue()))
        gain.setTargetValue (next);
}

void AutoGain::updateMeans (const float* const* dry, const float* const* processed, int n, int from, int length) noexcept
{
    // Two partial sums per mean, so that the additions do not wait on each other.
    double sumDry[2] {}, sumProcessed[2] {};
    const double perChannel = 1.0 / n;
    for (int i = 0; i < length; ++i)
    {
        double dryPower = 0.0, processedPower = 0.0;
        for (int ch = 0; ch < n; ++ch)
        {
            const double d = dry[ch][from + i], p = processed[ch][from + i];
            dryPower += d * d;
            processedPower += p * p;
        }
        const double w = weightAt[length - 1 - i] * perChannel;
        sumDry[i & 1] += w * dryPower;
        sumProcessed[i & 1] += w * processedPower;
    }
    meanDry = decayOver[length] * meanDry + (sumDry[0] + sumDry[1]);
    meanProcessed = decayOver[length] * meanProcessed + (sumProcessed[0] + sumProcessed[1]);
}

bool AutoGain::process (const float* const* dry, const float* const* processed, int n, int numSamples, bool enabled,
                        float* factor) noexcept
{
    bool constant = ! gain.isSmoothing();
    const float first = gain.getCurrentValue();
    for (int start = 0; start < numSamples;)
    {
        // The run ends at the block's end or at the sample that completes an interval.
        const int length = std::min (numSamples - start, interval - counter);
        updateMeans (dry, processed, n, start, length);
        counter += length;

        if (constant)
            std::fill (factor + start, factor + start + length - 1, first);
        else
            for (int i = start; i < start + length - 1; ++i)
                factor[i] = gain.getNextValue();

        // The evaluation comes after the interval's last sample has entered the means,
        // and before that sample takes its factor.
        if (counter == interval)
        {
            counter = 0;
            evaluate (enabled);
            constant = constant && ! gain.isSmoothing();
        }
        factor[start + length - 1] = constant ? first : gain.getNextValue();
        start += length;
    }
    return constant;
}
} // namespace knurl::dsp
