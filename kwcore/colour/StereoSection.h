#pragma once

#include "Biquad.h"
#include "Double2.h"

namespace kwcore::colour
{
/** A Biquad section running two channels at once: one set of coefficients, and
    each channel's own state in one lane of a Double2. */
struct StereoSection
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    Double2 x1 {}, x2 {}, y1 {}, y2 {};

    void setCoefficients (const Biquad& b) noexcept
    {
        b0 = b.b0;
        b1 = b.b1;
        b2 = b.b2;
        a1 = b.a1;
        a2 = b.a2;
    }
    void clear() noexcept { x1 = x2 = y1 = y2 = Double2 {}; }

    Double2 process (Double2 x) noexcept
    {
        // Same terms as Biquad; the previous output enters last, so that the
        // sample-to-sample chain is one multiply and one subtract.
        const Double2 y = b0 * x + b1 * x1 + b2 * x2 - a2 * y2 - a1 * y1;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }

    /** Filters two channels in place; for one channel, pass it as both. */
    void process (float* left, float* right, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const Double2 y = process (Double2 { left[i], right[i] });
            right[i] = (float) y[1];
            left[i] = (float) y[0];
        }
    }

    /** True once the output no longer carries any ringing from earlier designs
        (within 1e-15, far below a float sample): a unity-gain design may then
        take the input as its state. */
    bool rungOut() const noexcept
    {
        const Double2 e1 = y1 - x1, e2 = y2 - x2;
        const Double2 limit = splat (1.0e-15), none {};
        const Double2 worst = maxOf (maxOf (e1, none - e1), maxOf (e2, none - e2));
        return worst[0] <= limit[0] && worst[1] <= limit[1];
    }

    /** Moves the state on as a unity-gain (identity) design would once rung out:
        output = input. */
    void pushIdentity (const float* left, const float* right, int numSamples) noexcept
    {
        for (int i = numSamples > 2 ? numSamples - 2 : 0; i < numSamples; ++i)
        {
            const Double2 x { left[i], right[i] };
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = x;
        }
    }
};
} // namespace kwcore::colour
