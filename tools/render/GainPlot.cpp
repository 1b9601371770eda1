/*
 * Gathers min/max waveform columns while audio streams past, then draws them with the engine's
 * gain trace into a PNG. WaveformColumns::add is called block by block, with the running sample
 * index held in next. GainPlot::write draws afterwards from the finished columns and the trace,
 * and writes the image through a temporary file. Both panels share one time axis of seconds, and
 * each waveform column is one pixel wide.
 */
#include "GainPlot.h"

#include <cmath>

namespace
{
// The plot area is 1600 − 90 − 30 = 1480 pixels wide, which is also the number of waveform
// columns.
constexpr int width = 1600, height = 900;
constexpr int left = 90, right = 30, top = 40, gap = 60, bottom = 60;
const juce::Colour background { 0xff101114 }, grid { 0xff2a2d33 }, label { 0xffb8bcc4 };
const juce::Colour inputColour { 0xff6b7280 }, outputColour { 0xfff59e0b }, gainColour { 0xff38bdf8 };

struct Panel
{
    juce::Rectangle<float> area;
    float yMin, yMax;
    float toY (float v) const { return juce::jmap (v, yMin, yMax, area.getBottom(), area.getY()); }
};

double niceStep (double span, int wanted)
{
    // The step is the smallest of 1, 2, 5 or 10 times a power of ten that is at least span /
    // wanted. For example, 4 s over 10 gives raw 0.4 and magnitude 0.1, so the step is 0.5.
    const double raw = span / wanted, magnitude = std::pow (10.0, std::floor (std::log10 (raw)));
    for (double m : { 1.0, 2.0, 5.0, 10.0 })
        if (m * magnitude >= raw)
            return m * magnitude;
    return 10.0 * magnitude;
}

void drawTimeAxis (juce::Graphics& g, const Panel& panel, double seconds, bool withLabels)
{
    const double step = niceStep (seconds, 10);
    // The tolerance keeps the last tick when repeated additions of step land just above seconds.
    for (double t = 0.0; t <= seconds + 1e-9; t += step)
    {
        const float x = panel.area.getX() + (float) (t / seconds) * panel.area.getWidth();
        g.setColour (grid);
        g.drawVerticalLine ((int) x, panel.area.getY(), panel.area.getBottom());
        if (withLabels)
        {
            g.setColour (label);
            g.drawText (juce::String (t, step < 1.0 ? (step < 0.1 ? 2 : 1) : 0), juce::Rectangle<float> (x - 40, panel.area.getBottom() + 6, 80, 18),
                        juce::Justification::centred);
        }
    }
}

void drawWaveform (juce::Graphics& g, const Panel& panel, const WaveformColumns& columns, juce::Colour colour)
{
    g.setColour (colour);
    for (int x = 0; x < columns.size(); ++x)
    {
        const float px = panel.area.getX() + (float) x;
        // Values are clipped to the ±1 panel, and the +1 keeps a column whose low and high
        // coincide one pixel tall.
        g.drawVerticalLine ((int) px, panel.toY (juce::jlimit (-1.0f, 1.0f, columns.high (x))),
                            panel.toY (juce::jlimit (-1.0f, 1.0f, columns.low (x))) + 1.0f);
    }
}
} // namespace

WaveformColumns::WaveformColumns (juce::int64 totalLength, int columns)
    : length (totalLength), lows ((size_t) columns, 0.0f), highs ((size_t) columns, 0.0f)
{
}

void WaveformColumns::add (const juce::AudioBuffer<float>& block, int numChannels, int start, int count)
{
    for (int i = start; i < start + count; ++i, ++next)
    {
        float v = 0.0f;
        for (int ch = 0; ch < numChannels; ++ch)
            v += block.getSample (ch, i);
        v /= (float) numChannels;

        // Columns ending at or before the current sample are complete and are skipped from then
        // on.
        while (first < size() && to (first) <= next)
            ++first;
        // A sample can land in several columns when there are fewer samples than columns. With
        // length 2 and 4 columns, columns 0 and 1 take sample 0, and columns 2 and 3 take sample
        // 1.
        for (int x = first; x < size() && from (x) <= next; ++x)
        {
            lows[(size_t) x] = std::min (lows[(size_t) x], v);
            highs[(size_t) x] = std::max (highs[(size_t) x], v);
        }
    }
}

// The one-millisecond floor keeps the time axes from dividing by zero on an empty input.
GainPlot::GainPlot (juce::int64 length, double sampleRate)
    : input (length, width - left - right), output (length, width - left - right),
      seconds (std::max (1e-3, (double) length / sampleRate))
{
}

juce::String GainPlot::write (const juce::File& target, const GainTrace& trace) const
{
    juce::Image image (juce::Image::RGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (background);
    g.setFont (15.0f);

    const float panelHeight = (height - top - gap - bottom) * 0.5f;
    const float panelWidth = (float) (width - left - right);

    // Waveforms: linear amplitude, labelled in dBFS.
    Panel wave { { (float) left, (float) top, panelWidth, panelHeight }, -1.0f, 1.0f };
    drawTimeAxis (g, wave, seconds, false);
    for (float db : { 0.0f, -6.0f, -12.0f })
        for (float sign : { 1.0f, -1.0f })
        {
            // Lines at 0, −6 and −12 dB are drawn above and below zero, at gains of 1, about 0.5
            // and about 0.25.
            const float y = wave.toY (sign * juce::Decibels::decibelsToGain (db));
            g.setColour (grid);
            g.drawHorizontalLine ((int) y, wave.area.getX(), wave.area.getRight());
            g.setColour (label);
            g.drawText (juce::String ((int) db) + " dB", juce::Rectangle<float> (4, y - 9, left - 12, 18), juce::Justification::centredRight);
        }
    drawWaveform (g, wave, input, inputColour);
    drawWaveform (g, wave, output, outputColour.withAlpha (0.8f));

    // Applied gain in dB over the same time axis.
    float lo = -6.0f, hi = 6.0f;
    // The range starts at ±6 dB and widens to multiples of 6 dB that enclose every entry; for
    // example, a minimum of −13.2 dB gives lo = −18.
    for (float v : trace.gainDb)
    {
        lo = std::min (lo, std::floor (v / 6.0f) * 6.0f);
        hi = std::max (hi, std::ceil (v / 6.0f) * 6.0f);
    }
    Panel gain { { (float) left, (float) top + panelHeight + gap, panelWidth, panelHeight }, lo, hi };
    drawTimeAxis (g, gain, seconds, true);
    // For −18 to +6, a span of 24 over 6 gives a step of 5 dB, so lines fall at −15, −10, −5, 0
    // and +5.
    const float dbStep = (float) niceStep (hi - lo, 6);
    for (float db = std::ceil (lo / dbStep) * dbStep; db <= hi + 1e-3f; db += dbStep)
    {
        const float y = gain.toY (db);
        g.setColour (db == 0.0f ? label.withAlpha (0.5f) : grid);
        g.drawHorizontalLine ((int) y, gain.area.getX(), gain.area.getRight());
        g.setColour (label);
        g.drawText ((db > 0 ? "+" : "") + juce::String (db, 0) + " dB", juce::Rectangle<float> (4, y - 9, left - 12, 18),
                    juce::Justification::centredRight);
    }
    juce::Path curve;
    for (size_t k = 0; k < trace.gainDb.size(); ++k)
    {
        // Each entry's point sits at the end of its time span, clamped to the right edge. The
        // curve starts flat from the left edge at the first entry's level, and an empty trace
        // draws nothing.
        const float x = gain.area.getX() + (float) ((k + 1) * trace.secondsPerEntry / seconds) * panelWidth;
        const float y = gain.toY (trace.gainDb[k]);
        if (k == 0)
            curve.startNewSubPath (gain.area.getX(), y);
        curve.lineTo (std::min (x, gain.area.getRight()), y);
    }
    g.setColour (gainColour);
    g.strokePath (curve, juce::PathStrokeType (2.0f));

    g.setColour (label);
    g.drawText ("time (s)", juce::Rectangle<float> ((float) left, (float) height - 26, panelWidth, 20), juce::Justification::centred);
    g.setColour (inputColour);
    g.drawText ("input", juce::Rectangle<float> ((float) left, 10, 80, 20), juce::Justification::centredLeft);
    g.setColour (outputColour);
    g.drawText ("output", juce::Rectangle<float> ((float) left + 70, 10, 80, 20), juce::Justification::centredLeft);
    g.setColour (gainColour);
    g.drawText ("gain applied", juce::Rectangle<float> ((float) left, top + panelHeight + gap - 26, 200, 20), juce::Justification::centredLeft);

    // The inner scope closes the stream before the temporary file replaces the target, so the PNG
    // is fully written when it is moved.
    juce::TemporaryFile temp (target);
    {
        auto stream = temp.getFile().createOutputStream();
        if (stream == nullptr || ! juce::PNGImageFormat().writeImageToStream (image, *stream))
            return target.getFullPathName() + ": cannot write the plot";
    }
    if (! temp.overwriteTargetFileWithTemporary())
        return target.getFullPathName() + ": could not replace the file";
    return {};
}
