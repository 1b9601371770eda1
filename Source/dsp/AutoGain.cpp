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

void AutoGain::process (const float* const* dry, const float* const* processed, int n, int numSamples, bool enabled,
                        float* factor) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        double dryPower = 0.0, processedPower = 0.0;
        for (int ch = 0; ch < n; ++ch)
        {
            const double d = dry[ch][i], p = processed[ch][i];
            dryPower += d * d;
            processedPower += p * p;
        }
        meanDry += (dryPower / n - meanDry) * coefficient;
        meanProcessed += (processedPower / n - meanProcessed) * coefficient;

        if (++counter > 63)
        {
            counter = 0;
            evaluate (enabled);
        }
        factor[i] = gain.getNextValue();
    }
}
} // namespace knurl::dsp
