#include "SoftClip.h"
#include "WideBuild.h"

#include "Double2.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

namespace kwcore::colour
{
namespace
{
    // Below this knee sinh(1/k) and the Newton terms overflow for large inputs; the
    // curve is then indistinguishable from a hard clip, so it is treated as one.
    constexpr double minimumKnee = 1.0 / 600.0;

    // Largest |g·x/L| the clipper evaluates: keeps every hyperbolic term finite for
    // any knee from minimumKnee up, far beyond anything audio can reach.
    constexpr double maximumArgument = 1.0e30;

    struct Knee
    {
        double k = 0.0, q = 0.0, qOverK = 0.0;
        bool hard = true;
    };

    Knee kneeFor (double k) noexcept
    {
        Knee n;
        if (k >= minimumKnee) // also rejects NaN
        {
            n.k = k;
            n.q = 1.0 / std::sinh (1.0 / k);
            n.qOverK = n.q / k;
            n.hard = false;
        }
        return n;
    }

    // f(a) for a ≥ 0: exactly eight Newton steps from a guess that is already close
    // both below the knee (y ≈ a) and above it (y ≈ k·ln(2a/q)).
    double solve (double a, const Knee& n) noexcept
    {
        if (n.hard)
            return std::min (a, 1.0);

        double y = std::max (0.0, std::min (n.k * std::log (2.0 * a / n.q), a));
        for (int i = 0; i < 8; ++i)
            y -= (n.q * std::sinh (y / n.k) + y - a) / (n.qOverK * std::cosh (y / n.k) + 1.0);
        return y;
    }

    // f′ at y = f(a), a ≥ 0.
    double closedSlope (double a, double y, const Knee& n) noexcept
    {
        if (n.hard)
            return a < 1.0 ? 1.0 : 0.0;
        return 1.0 / (1.0 + n.qOverK * std::cosh (y / n.k));
    }

    // F(a) = ∫₀ᵃ f, written in terms of y = f(a), a ≥ 0.
    double closedIntegral (double a, double y, const Knee& n) noexcept
    {
        if (n.hard)
            return a <= 1.0 ? 0.5 * a * a : a - 0.5;
        return 0.5 * y * y + n.q * (y * std::sinh (y / n.k) - n.k * std::cosh (y / n.k)) + n.q * n.k;
    }

    /** The per-sample algorithm for one channel, with everything it needs worked out once per call. */
    struct Clipper
    {
        const ClipTable& table;
        Knee knee;
        double L, g;
        double integralScale = L * L / g; // makes F the integral of L·f(g·x/L) in x
        double inputLimit = maximumArgument * L / g;

        /** Replaces NaN by silence and infinities by a (very) large input, so the state
        stays finite and the next samples are clean again. */
        double sanitise (double x) const noexcept
        {
            if (! (std::abs (x) <= inputLimit))
                x = std::isnan (x) ? 0.0 : std::copysign (inputLimit, x);
            return x;
        }

        /** The scaled integral at a sanitised input. */
        double integralAt (double x) const noexcept
        {
            const double u = std::abs (g * x / L);
            return (u < ClipTable::end ? table.integralAt (u) : closedIntegral (u, solve (u, knee), knee)) * integralScale;
        }

        /** One output from the previous and the current (sanitised) input and their integrals. */
        double output (double x, double x0, double Fx, double F0) const noexcept
        {
            double y;
            if (std::abs (x - x0) > 1.0e-6)
            {
                y = (Fx - F0) / (x - x0);
            }
            else
            {
                // The input barely moved: the mean over the segment is the curve at its midpoint.
                const double m = g * (x + x0) / (2.0 * L);
                const double am = std::abs (m);
                const double fm = am < ClipTable::end ? table.curveAt (am) : solve (am, knee);
                y = L * std::copysign (fm, m);
            }
            return std::clamp (y, -L, L);
        }

        void run (float* data, int numSamples, double& lastX, double& lastF) const noexcept;
#if KWCORE_WIDE_BUILD
        KWCORE_WIDE_TARGET void runWide (float* data, int numSamples, double& lastX, double& lastF) const noexcept
        {
            run (data, numSamples, lastX, lastF);
        }
        KWCORE_WIDEST_TARGET void runWidest (float* data, int numSamples, double& lastX, double& lastF) const noexcept
        {
            run (data, numSamples, lastX, lastF);
        }
#endif
    };

#if defined(__SSE2__) && ! defined(KWCORE_SCALAR_LANES)
    // Two samples at a time. Only the integral of the previous sample links the
    // samples, and it is known before the pass that needs it, so the work runs in
    // two passes over short chunks: integrals, then outputs. Each lane does what the
    // scalar code does, term by term; the rare samples off the table (|u| ≥ 32,
    // NaN, infinities) and midpoints off the table take the scalar code.

    /** ClipTable::hermite for two arguments (0 ≤ a < 32). */
    inline Double2 hermite2 (const double* v, const double* d, Double2 a) noexcept
    {
        const Double2 p = a * ClipTable::stepsPerUnit;
        const __m128i index = _mm_cvttpd_epi32 (p);
        const int i0 = _mm_cvtsi128_si32 (index), i1 = _mm_cvtsi128_si32 (_mm_shuffle_epi32 (index, 1));
        const Double2 t = p - _mm_cvtepi32_pd (index), t2 = t * t, t3 = t2 * t;
        const Double2 v0 = _mm_loadh_pd (_mm_load_sd (v + i0), v + i1), v1 = _mm_loadh_pd (_mm_load_sd (v + i0 + 1), v + i1 + 1);
        const Double2 d0 = _mm_loadh_pd (_mm_load_sd (d + i0), d + i1), d1 = _mm_loadh_pd (_mm_load_sd (d + i0 + 1), d + i1 + 1);
        constexpr double step = 1.0 / ClipTable::stepsPerUnit; // exact: dividing by 512 is this product
        return (2.0 * t3 - 3.0 * t2 + 1.0) * v0 + (t3 - 2.0 * t2 + t) * d0 * step
               + (3.0 * t2 - 2.0 * t3) * v1 + (t3 - t2) * d1 * step;
    }

    inline Double2 absOf (Double2 x) noexcept { return _mm_andnot_pd (_mm_set1_pd (-0.0), x); }
    inline bool anyOf (__m128d mask) noexcept { return _mm_movemask_pd (mask) != 0; }

    void Clipper::run (float* data, int numSamples, double& lastX, double& lastF) const noexcept
    {
        constexpr int chunk = 64;
        // [0] holds the previous sample, [1 …] this chunk, with room for an odd chunk's padding.
        alignas (16) double xs[chunk + 2], Fs[chunk + 2];
        double x0 = lastX, F0 = lastF;
        const Double2 below = _mm_set1_pd (ClipTable::end), low = _mm_set1_pd (-L), high = _mm_set1_pd (L);
        const Double2 unmoved = _mm_set1_pd (1.0e-6), driveLanes = _mm_set1_pd (g), twiceCeiling = _mm_set1_pd (2.0 * L);
        const Double2 signBit = _mm_set1_pd (-0.0);
        const bool unitCeiling = L == 1.0; // then g·x/L is g·x, without the division

        for (int start = 0; start < numSamples; start += chunk)
        {
            const int count = std::min (chunk, numSamples - start);
            float* const io = data + start;
            xs[0] = x0;
            Fs[0] = F0;

            // 1. Inputs and their integrals.
            for (int i = 0; i < count; i += 2)
            {
                const bool pair = i + 1 < count;
                Double2 x = pair ? _mm_cvtps_pd (_mm_castsi128_ps (_mm_loadl_epi64 ((const __m128i*) (io + i))))
                                 : Double2 { (double) io[i], 0.0 };
                const Double2 gx = g * x;
                const Double2 u = absOf (unitCeiling ? gx : gx / L);
                Double2 F;
                if (! anyOf (_mm_cmpnlt_pd (u, below)))
                {
                    F = hermite2 (table.integral.data(), table.curve.data(), u) * integralScale;
                }
                else
                {
                    const double a = sanitise (x[0]), b = sanitise (x[1]);
                    x = Double2 { a, b };
                    F = Double2 { integralAt (a), integralAt (b) };
                }
                _mm_storeu_pd (xs + 1 + i, x);
                _mm_storeu_pd (Fs + 1 + i, F);
            }

            // 2. Outputs: the integral's difference over the input's, or the curve at the midpoint.
            for (int i = 0; i < count; i += 2)
            {
                const Double2 x = _mm_loadu_pd (xs + 1 + i), xPrevious = _mm_loadu_pd (xs + i);
                const Double2 F = _mm_loadu_pd (Fs + 1 + i), FPrevious = _mm_loadu_pd (Fs + i);
                const Double2 dx = x - xPrevious;
                const __m128d near = _mm_cmpngt_pd (absOf (dx), unmoved);
                Double2 y;
                if (! anyOf (near))
                {
                    y = (F - FPrevious) / dx;
                }
                else
                {
                    const Double2 m = driveLanes * (x + xPrevious) / twiceCeiling;
                    const Double2 am = absOf (m);
                    if (anyOf (_mm_and_pd (near, _mm_cmpnlt_pd (am, below))))
                    {
                        y = Double2 { output (x[0], xPrevious[0], F[0], FPrevious[0]), output (x[1], xPrevious[1], F[1], FPrevious[1]) };
                    }
                    else
                    {
                        // Dividing by 1 where the midpoint applies keeps the unused lane finite.
                        const Double2 far = (F - FPrevious) / _mm_or_pd (_mm_and_pd (near, _mm_set1_pd (1.0)), _mm_andnot_pd (near, dx));
                        const Double2 fm = hermite2 (table.curve.data(), table.slope.data(), _mm_and_pd (am, _mm_cmplt_pd (am, below)));
                        const Double2 mid = L * _mm_or_pd (fm, _mm_and_pd (m, signBit)); // fm ≥ 0: copysign
                        y = _mm_or_pd (_mm_and_pd (near, mid), _mm_andnot_pd (near, far));
                    }
                }
                y = _mm_min_pd (high, _mm_max_pd (low, y)); // std::clamp (y, -L, L)
                const __m128 out = _mm_cvtpd_ps (y);
                if (i + 1 < count)
                    _mm_storel_pi ((__m64*) (io + i), out);
                else
                    io[i] = _mm_cvtss_f32 (out);
            }

            x0 = xs[count];
            F0 = Fs[count];
        }

        lastX = x0;
        lastF = F0;
    }
#else
    void Clipper::run (float* data, int numSamples, double& lastX, double& lastF) const noexcept
    {
        double x0 = lastX, F0 = lastF;
        for (int i = 0; i < numSamples; ++i)
        {
            const double x = sanitise (data[i]);
            const double Fx = integralAt (x);
            data[i] = (float) output (x, x0, Fx, F0);
            x0 = x;
            F0 = Fx;
        }
        lastX = x0;
        lastF = F0;
    }
#endif
} // namespace

double diodeCurve (double x, double k) noexcept
{
    if (x == 0.0)
        return 0.0;

    const Knee n = kneeFor (k);
    if (n.hard)
        return std::clamp (x, -1.0, 1.0);

    return std::copysign (solve (std::abs (x), n), x);
}

void ClipTable::buildS (double k)
{
    knee = std::max (k, 0.0);
    curve.assign (size, 0.0);
    slope.assign (size, 0.0);
    integral.assign (size, 0.0);

    const Knee n = kneeFor (knee);
    for (int i = 0; i < size; ++i)
    {
        const double x = i * 0.001953125;
        const double y = diodeCurve (x, knee);
        curve[(std::size_t) i] = y;
        slope[(std::size_t) i] = closedSlope (x, y, n);
        integral[(std::size_t) i] = closedIntegral (x, y, n);
    }
}

std::shared_ptr<const ClipTable> ClipTable::shared (double k)
{
    // Kept while some clipper holds it: the last instance gone, the memory goes too.
    static std::mutex lock;
    static std::map<double, std::weak_ptr<const ClipTable>> tables;
    const std::lock_guard<std::mutex> guard (lock);
    auto& slot = tables[std::max (k, 0.0)];
    if (auto table = slot.lock())
        return table;
    auto table = std::make_shared<ClipTable>();
    table->buildS (k);
    slot = table;
    return table;
}

void SoftClip::build (double knee)
{
    table = ClipTable::shared (knee);
    drive = 1.0 + kneeFor (table->knee).qOverK;
}

void SoftClip::reset() noexcept
{
    lastInput[0] = lastInput[1] = 0.0;
    lastIntegral[0] = lastIntegral[1] = 0.0;
}

void SoftClip::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    if (channels == nullptr || numSamples <= 0)
        return;

    const int n = std::min (numChannels, 2);
    const double L = ceiling, g = drive;

    if (! (L > 0.0 && std::isfinite (L)) || ! (g > 0.0) || table == nullptr || ! table->isBuilt())
    {
        // Never reached in the product (the table is built at construction); keep the
        // output bounded rather than reading an empty table or dividing by zero.
        const float limit = L > 0.0 ? (float) L : 0.0f;
        for (int ch = 0; ch < n; ++ch)
            if (float* data = channels[ch])
                for (int i = 0; i < numSamples; ++i)
                    data[i] = std::isnan (data[i]) ? 0.0f : std::clamp (data[i], -limit, limit);
        reset();
        return;
    }

    const Clipper clipper { *table, kneeFor (table->knee), L, g };
#if KWCORE_WIDE_BUILD
    const LoopBuild build = loopBuildInUse();
#endif
    for (int ch = 0; ch < n; ++ch)
        if (float* data = channels[ch])
        {
#if KWCORE_WIDE_BUILD
            switch (build)
            {
                case LoopBuild::widest: clipper.runWidest (data, numSamples, lastInput[ch], lastIntegral[ch]); continue;
                case LoopBuild::wide: clipper.runWide (data, numSamples, lastInput[ch], lastIntegral[ch]); continue;
                case LoopBuild::baseline: break;
            }
#endif
            clipper.run (data, numSamples, lastInput[ch], lastIntegral[ch]);
        }
}

void SoftClip::follow (const float* const* channels, int numChannels, int numSamples) noexcept
{
    if (channels == nullptr || numSamples <= 0 || ! (ceiling > 0.0 && std::isfinite (ceiling)) || ! (drive > 0.0) || table == nullptr || ! table->isBuilt())
        return;

    const Clipper clipper { *table, kneeFor (table->knee), ceiling, drive };
    for (int ch = 0; ch < std::min (numChannels, 2); ++ch)
        if (const float* data = channels[ch])
        {
            lastInput[ch] = clipper.sanitise (data[numSamples - 1]);
            lastIntegral[ch] = clipper.integralAt (lastInput[ch]);
        }
}
} // namespace kwcore::colour
