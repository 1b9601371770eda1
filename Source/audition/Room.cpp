/*
 * Builds a room's answer from a canvas's mono sum: delayed taps give the early reflections and a
 * four-line feedback network gives the late tail. Both stages add into one pair of side buffers,
 * which applyRoom scales by wet and adds to left and right. The delay state is built afresh on
 * every call.
 */
#include "Room.h"

#include "Filters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace knurl::audition
{
namespace
{
    constexpr double tapTimes[8] = { 0.007, 0.011, 0.017, 0.023, 0.029, 0.037, 0.043, 0.053 };
    constexpr double lineSeconds[4] = { 0.0237, 0.0313, 0.0411, 0.0533 };

    void addEarlyReflections (const Canvas& c, const Room& room, std::vector<float>& earlyL, std::vector<float>& earlyR)
    {
        const int n = c.length;
        // Width 1 gives near 1.0 and far 0.2, and width 0.5 gives 0.8 and 0.4.
        const float a = 0.4f * room.width + 0.6f, b = 0.6f - 0.4f * room.width;
        for (int k = 1; k <= 8; ++k)
        {
            // Tap 1 has a gain of 0.62, and tap 8 has 0.62 / 4.85 ≈ 0.128.
            const float gain = 0.62f / (1.0f + 0.55f * (float) (k - 1));
            const int delay = std::max (0, (int) ((tapTimes[k - 1] + room.predelay) * c.sampleRate));
            // Odd taps lean left, even taps right; width 0 sends every tap to both sides alike.
            std::vector<float>& near = k % 2 == 1 ? earlyL : earlyR;
            std::vector<float>& far = k % 2 == 1 ? earlyR : earlyL;
            for (int j = delay; j < n; ++j)
            {
                const float m = c.mono[(std::size_t) (j - delay)] * gain;
                near[(std::size_t) j] += m * a;
                far[(std::size_t) j] += m * b;
            }
        }
    }

    void addLateReverb (const Canvas& c, const Room& room, std::vector<float>& earlyL, std::vector<float>& earlyR)
    {
        struct Line
        {
            std::vector<float> ring;
            int position = 0;
            kwcore::colour::Biquad damping;
        };

        const double rate = c.sampleRate;
        std::array<Line, 4> lines;
        for (int i = 0; i < 4; ++i)
        {
            // Each ring holds at least one frame, so even a very low rate has a ring to index.
            lines[(std::size_t) i].ring.assign ((std::size_t) std::max (1, (int) (rate * lineSeconds[i])), 0.0f);
            lines[(std::size_t) i].damping = filters::lowPass (rate, std::max (room.damp, 10.0), 1.4);
        }

        // 0.11205 s is three times the mean line length: the late part falls 60 dB in about decay seconds.
        const float feedback = (float) std::pow (10.0, -0.11205 / std::max (0.05, room.decay));
        const int predelay = std::max (0, (int) (rate * room.predelay));

        // A decay of 0.55 s gives a feedback of 10^(-0.2037) ≈ 0.626 per pass of a line.
        for (int j = 0; j < c.length; ++j)
        {
            const float input = j >= predelay ? c.mono[(std::size_t) (j - predelay)] * 0.35f : 0.0f;
            float o[4];
            for (int i = 0; i < 4; ++i)
                o[i] = lines[(std::size_t) i].ring[(std::size_t) lines[(std::size_t) i].position];
            // Each line is fed 0.5 × sum − its own output, a sign-flipped Householder mix, which
            // leaves the circulating energy unchanged, so only damping and feedback set the decay.
            const float s = 0.5f * (o[0] + o[1] + o[2] + o[3]);
            for (int i = 0; i < 4; ++i)
            {
                auto& line = lines[(std::size_t) i];
                // The dry input joins after the damping and the feedback scale, so a hit enters
                // unfiltered and only its returns are lowered and darkened.
                line.ring[(std::size_t) line.position] = (float) line.damping.process (s - o[i]) * feedback + input;
                if (++line.position == (int) line.ring.size())
                    line.position = 0;
            }
            earlyL[(std::size_t) j] += (o[0] + o[2]) * 0.5f;
            earlyR[(std::size_t) j] += (o[1] + o[3]) * 0.5f;
        }
    }
} // namespace

void applyRoom (Canvas& c, const Room& room, float wet)
{
    // The negated test also rejects a wet value that is NaN.
    if (! (wet > 0.0f) || c.length <= 0)
        return;

    std::vector<float> earlyL ((std::size_t) c.length, 0.0f), earlyR ((std::size_t) c.length, 0.0f);
    addEarlyReflections (c, room, earlyL, earlyR);
    addLateReverb (c, room, earlyL, earlyR);

    for (int j = 0; j < c.length; ++j)
    {
        c.left[(std::size_t) j] += earlyL[(std::size_t) j] * wet;
        c.right[(std::size_t) j] += earlyR[(std::size_t) j] * wet;
    }
}
} // namespace knurl::audition
