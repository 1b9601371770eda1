// The main panel's painting: the colours the layout promises at known points, the scope and the
// meters fed by the tick, the drawing helpers, and pictures of the panel in many states.
#include "PanelTestSupport.h"
#include "chain/AudioThreadStandIn.h"

#include "editor/panel/Face.h"
#include "editor/Type.h"
#include <support/TestSignals.h>

#include <cmath>

using namespace paneltest;

namespace
{
namespace C = ShaperColours;

juce::Colour colour (juce::uint32 argb) { return juce::Colour (argb); }

struct PanelPaint : Panel
{
    /** The Face drawn at a number of pixels per design unit. */
    juce::Image render (float scale = 1.0f)
    {
        return face().createComponentSnapshot (face().getLocalBounds(), true, scale);
    }

    /** The whole window at a zoom, drawn as a host would show it. */
    juce::Image window (int zoomPercent)
    {
        editor->setSize (560 * zoomPercent / 100, (int) std::lround (475.0 * zoomPercent / 100.0));
        return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    }

    /** The pixel that holds a design point. */
    static juce::Colour at (const juce::Image& image, float x, float y, float scale = 1.0f)
    {
        return image.getPixelAt ((int) std::floor (x * scale), (int) std::floor (y * scale));
    }

    /** Whether any pixel of a design rectangle has exactly that colour. */
    static bool holds (const juce::Image& image, juce::Rectangle<float> area, juce::Colour c, float scale)
    {
        const auto box = (area * scale).getSmallestIntegerContainer().getIntersection (image.getBounds());
        for (int y = box.getY(); y < box.getBottom(); ++y)
            for (int x = box.getX(); x < box.getRight(); ++x)
                if (image.getPixelAt (x, y) == c)
                    return true;
        return false;
    }

    /** A point on a knob's ring at an angle, clockwise from twelve o'clock. */
    static juce::Point<float> onRing (float cx, float cy, float radius, float degrees)
    {
        const auto a = juce::degreesToRadians (degrees);
        return { cx + radius * std::sin (a), cy - radius * std::cos (a) };
    }

    /** One entry of the engine's scope history, as the audio thread writes it. */
    void pushScope (float levelDb, float gainDb) { knurl::AudioThreadStandIn (processor.chain).pushScope (levelDb, gainDb); }

    /** The top of a meter's bar: the first row of its column, from the top, in the bar's colour. */
    static int barTop (const juce::Image& image, int x, juce::Colour bar)
    {
        for (int y = 92; y < 250; ++y)
            if (image.getPixelAt (x, y) == bar)
                return y;
        return 250;
    }

    /** Text drawn alone on black, the way the panel draws its scope caption, for comparison. */
    static juce::Image captionAlone (const juce::String& caption)
    {
        juce::Image image (juce::Image::ARGB, 560, 475, true);
        juce::Graphics g (image);
        g.fillAll (colour (C::black));
        kw::kit::text (g, caption, 14, 244, colour (C::textMuted), knurl::ui::type::small, kw::kit::Align::left);
        return image;
    }

    static bool sameRows (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
    {
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                {
                    ADD_FAILURE() << "first difference at pixel " << x << ", " << y << ": " << describe (a.getPixelAt (x, y))
                                  << " against " << describe (b.getPixelAt (x, y));
                    return false;
                }
        return true;
    }

    void keep (const juce::Image& image, const juce::String& name) { editortest::keep (image, "panel-" + name + ".png"); }
};
} // namespace

TEST (PanelDrawing, SignedTenthsAndShortFrequencies)
{
    const auto minus = juce::String::charToString ((juce::juce_wchar) 0x2212);
    const std::pair<float, juce::String> tenths[] = {
        { 0.0f, "0.0" },
        { -0.04f, "0.0" },
        { 0.04f, "0.0" },
        { 3.5f, "+3.5" },
        { -1.5f, minus + "1.5" },
        { 0.05f, "+0.1" },
        { -0.05f, minus + "0.1" },
        { 12.0f, "+12.0" },
        { -12.0f, minus + "12.0" },
    };
    for (const auto& [v, text] : tenths)
        EXPECT_EQ (knurl::ui::signedTenths (v), text) << v;

    const std::pair<float, const char*> frequencies[] = {
        { 250.0f, "250 Hz" },
        { 999.6f, "1000 Hz" },
        { 20.5f, "20 Hz" },
        { 21.5f, "22 Hz" },
        { 1000.0f, "1.0 k" },
        { 2500.0f, "2.5 k" },
        { 9999.0f, "10.0 k" },
        { 12000.0f, "12 k" },
        { 12345.0f, "12.345 k" },
        { 20000.0f, "20 k" },
    };
    for (const auto& [hz, text] : frequencies)
        EXPECT_EQ (knurl::ui::hzShort (hz), text) << hz;
}

TEST (PanelDrawing, ArcRunsClockwiseFromTwelveAndSkipsNothing)
{
    editortest::Canvas quarter (100, 100, 4.0f);
    knurl::ui::arc (quarter.g, 50, 50, 20, 0, 90, 2, juce::Colours::white);
    const auto ink = quarter.ink();
    EXPECT_NEAR (ink.getX(), 49.5f, 0.6f);     // from twelve o'clock …
    EXPECT_NEAR (ink.getRight(), 71.0f, 0.6f); // … to three
    EXPECT_NEAR (ink.getY(), 29.0f, 0.6f);
    EXPECT_NEAR (ink.getBottom(), 50.5f, 0.6f);

    editortest::Canvas left (100, 100, 4.0f);
    knurl::ui::arc (left.g, 50, 50, 20, -90, 0, 2, juce::Colours::white);
    EXPECT_LE (left.ink().getRight(), 51.0f) << "negative angles are to the left (the round cap reaches 1 past)";

    editortest::Canvas tiny (100, 100, 4.0f);
    knurl::ui::arc (tiny.g, 50, 50, 20, 10, 10.005f, 2, juce::Colours::white);
    EXPECT_TRUE (tiny.ink (0).isEmpty());
}

TEST_F (PanelPaint, TheColoursTheLayoutPromises)
{
    const auto kick = juce::Colour (C::chanKick), bus = juce::Colour (C::chanBus);
    constexpr float attackX = 93, sustainX = 280, mojoX = 467, knobY = 359, ring = 28.12f;

    // The first Bus preset, live.
    auto image = render();
    EXPECT_EQ (at (image, 470, 60), bus) << "the current tab's underline";
    EXPECT_EQ (at (image, 90, 60), colour (C::panel)) << "no underline on the others";
    EXPECT_EQ (at (image, 470, 40), colour (C::panelSelected));
    EXPECT_EQ (at (image, 14, 14), colour (C::accent)) << "the bypass light in the header";
    EXPECT_EQ (at (image, 3, 70), colour (C::panel)) << "the detection strip";
    EXPECT_EQ (at (image, 186.5f, 45), colour (C::black)) << "the gaps show the background";

    // Knob arcs: none at Attack 0; Attack +35 lights the ring up to 47°.
    set ("busAttack", 0);
    set ("busMojo", 0);
    set ("gain", -12);
    image = render (2.0f);
    auto p = onRing (attackX, knobY, ring, 20);
    EXPECT_EQ (at (image, p.x, p.y, 2), colour (C::ledOff)) << "no value arc at 0";
    p = onRing (mojoX, knobY, ring, -120);
    EXPECT_EQ (at (image, p.x, p.y, 2), colour (C::ledOff)) << "no value arc at Mojo 0";
    p = onRing (25, 451, 9.88f, 0);
    EXPECT_EQ (at (image, p.x, p.y, 2), colour (C::ledOff)) << "no gain arc at -12 dB";

    set ("busAttack", 35);
    set ("busSustain", -50);
    set ("busMojo", 100);
    set ("gain", 12);
    image = render (2.0f);
    p = onRing (attackX, knobY, ring, 20);
    EXPECT_EQ (at (image, p.x, p.y, 2), bus);
    p = onRing (attackX, knobY, ring, 60);
    EXPECT_EQ (at (image, p.x, p.y, 2), colour (C::ledOff)) << "the arc ends at 1.35 × 35";
    p = onRing (sustainX, knobY, ring, -60);
    EXPECT_EQ (at (image, p.x, p.y, 2), bus) << "negative values run to the left";
    p = onRing (mojoX, knobY, ring, 130);
    EXPECT_EQ (at (image, p.x, p.y, 2), bus) << "Mojo 100 fills the ring";
    p = onRing (25, 451, 9.88f, 130);
    EXPECT_EQ (at (image, p.x, p.y, 2), colour (C::accent)) << "+12 dB fills the gain ring";

    // Another tab takes its own colour.
    click (90, 45);
    image = render();
    EXPECT_EQ (at (image, 90, 60), kick);
    EXPECT_EQ (at (image, 470, 60), colour (C::panel));

    // Hover lights a tab's background.
    move (280, 40);
    image = render();
    EXPECT_EQ (at (image, 280, 33), colour (C::panelHover));
    move (280, 150);
    EXPECT_EQ (at (render(), 280, 33), colour (C::panel));
}

TEST_F (PanelPaint, BypassedDrawsInDisabledColours)
{
    set ("busAttack", 35);
    set ("bypass", 1);
    face().tick();
    for (int i = 0; i < 50; ++i)
        pushScope (-20.0f, 6.0f);
    face().tick();

    const auto image = render (2.0f);
    EXPECT_EQ (at (image, 14, 14, 2), colour (C::ledOff)) << "the header light goes out";
    const auto p = onRing (93, 359, 28.12f, 20);
    EXPECT_EQ (at (image, p.x, p.y, 2), colour (C::arcDisabled));
    EXPECT_TRUE (holds (image, { 70, 298, 46, 18 }, colour (C::textDisabled), 2)) << "the knob value";
    EXPECT_FALSE (holds (image, { 70, 298, 46, 18 }, colour (C::chanBus), 2));
    EXPECT_EQ (at (image, 100, 168.2f, 2), colour (C::textDisabled)) << "a flat trace on the centre line";
    EXPECT_FALSE (holds (image, { 0, 120, 540, 40 }, colour (C::chanBus), 2)) << "no gain is shown";

    const auto lightX = 466.0f + kw::kit::measure ("BYPASS", knurl::ui::type::caps) + 9.0f + 3.0f;
    EXPECT_EQ (at (image, lightX, 451, 2), colour (C::warn)) << "the BYPASS light";
    EXPECT_TRUE (holds (image, { 440, 443, 17, 17 }, colour (C::warn), 2)) << "the power icon";
    keep (image, "bypassed-200");
}

TEST_F (PanelPaint, DetectionEdgesReadDimAtTheEndsOfTheirRanges)
{
    const auto live = colour (C::chanBus), dim = colour (C::textDim);
    const juce::Rectangle<float> low (130, 66, 43, 12), high (185, 66, 45, 12);

    set ("detectLow", 20);
    set ("detectHigh", 20000);
    auto image = render (2.0f);
    EXPECT_TRUE (holds (image, low, dim, 2));
    EXPECT_FALSE (holds (image, low, live, 2));
    EXPECT_TRUE (holds (image, high, dim, 2));

    set ("detectLow", 21);
    set ("detectHigh", 12000);
    image = render (2.0f);
    EXPECT_TRUE (holds (image, low, live, 2));
    EXPECT_TRUE (holds (image, high, live, 2));

    move (150, 70);
    image = render (2.0f);
    EXPECT_TRUE (holds (image, low, colour (C::white), 2)) << "lit under the pointer";
}

TEST_F (PanelPaint, TheTickFeedsTheScopeAndItsCaption)
{
    face().tick(); // the first tick takes the engine's count as its start

    // A full history, oldest first: a steady level, then two steps of +7 dB three entries
    // apart (the second falls in the first's dead time: one hit), with +10 dB of gain over
    // the last 43 entries.
    for (int i = 0; i < 400; ++i)
        pushScope (i < 380 ? -40.0f : (i < 383 ? -33.0f : -26.0f), i < 357 ? 0.0f : 10.0f);
    face().tick();

    set ("autoGain", 0);
    auto image = render();
    const auto dot = juce::String::fromUTF8 ("\xc2\xb7");
    const auto captionArea = [] (const juce::String& text) { return juce::Rectangle<int> (11, 233, (int) kw::kit::measure (text, knurl::ui::type::small) + 6, 15); };

    const auto caption = "natural " + dot + " 1 hits " + dot + " air off";
    EXPECT_TRUE (sameRows (image, captionAlone (caption), captionArea (caption))) << "the caption reads: " << caption;

    // The newest entries are at the right: the trace sits 46 units above the centre line there,
    // with the tab's area under it; further left the gain is 0 dB and nothing is filled.
    const auto area = colour (C::black).overlaidWith (colour (C::areaBus));
    EXPECT_TRUE (near (at (image, 530, 150), area)) << describe (at (image, 530, 150));
    EXPECT_EQ (at (image, 300, 150), colour (C::black));
    EXPECT_TRUE (holds (render (2.0f), { 505, 121, 30, 2 }, colour (C::chanBus), 2));
    EXPECT_TRUE (near (at (image, 0.5f, 100), colour (C::black).overlaidWith (colour (C::playhead))))
        << "the playhead marks the next entry, back at the left";

    // Auto gain and Listen join the caption.
    set ("autoGain", 1);
    knurl::AudioThreadStandIn (processor.chain).setAutoGainDb (-1.5f);
    processor.listen = true;
    image = render();
    const auto longer = caption + " " + dot + " auto " + knurl::ui::signedTenths (-1.5f) + " dB " + dot + " listening";
    EXPECT_TRUE (sameRows (image, captionAlone (longer), captionArea (longer))) << longer;
    processor.listen = false;
}

TEST_F (PanelPaint, MetersFallAndTheClipLightHolds)
{
    const auto dim = colour (C::textDim), bus = colour (C::chanBus);
    knurl::AudioThreadStandIn (processor.chain).setPeaks (0.5f, 1.0f); // -6 dB in, 0 dB out: clipping
    face().tick();

    auto image = render();
    EXPECT_NEAR (barTop (image, 552, dim), 250 - 158 * (48 - 6.02) / 48, 1.0);
    EXPECT_EQ (barTop (image, 556, bus), 92) << "a full output bar";
    EXPECT_EQ (at (image, 556, 88), colour (C::accent)) << "the clip light";
    keep (image, "meters-100");

    for (int i = 0; i < 30; ++i)
        face().tick();
    image = render();
    EXPECT_NEAR (barTop (image, 552, dim), 250 - 158 * (48 - 6.02 - 24) / 48, 1.0) << "0.8 dB a tick";
    EXPECT_EQ (at (image, 556, 88), colour (C::accent)) << "held for 60 ticks";

    for (int i = 0; i < 29; ++i)
        face().tick();
    EXPECT_EQ (at (render(), 556, 88), colour (C::accent));
    face().tick();
    EXPECT_EQ (at (render(), 556, 88), colour (C::ledOff));
}

TEST_F (PanelPaint, APaintClippedToTheTicksBandMatchesAFullPaint)
{
    // The tick repaints only the strip and the scope; the panel skips the rest in that case.
    face().tick();
    for (int i = 0; i < 120; ++i)
        pushScope (-30.0f + (float) (i % 12), (float) (i % 9) - 4.0f);
    knurl::AudioThreadStandIn (processor.chain).setPeaks (0.3f, 0.0f);
    face().tick();

    const auto paintAt = [this] (bool clipped) {
        juce::Image image (juce::Image::ARGB, 840, 713, true);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (1.5f));
        if (clipped)
            g.reduceClipRegion (0, 62, 560, 192);
        face().paint (g);
        return image;
    };
    const auto full = paintAt (false), band = paintAt (true);
    const auto rows = juce::Rectangle<int> (0, 93, full.getWidth(), 381 - 93);
    EXPECT_TRUE (sameRows (full, band, rows));
    EXPECT_EQ (band.getPixelAt (100, 20).getAlpha(), 0) << "nothing outside the band";
}

TEST_F (PanelPaint, PicturesOfThePanel)
{
    // A drum loop through the processor, ticked as the editor's timer would, so the scope and
    // the meters show what they show in use.
    harness.prepare (48000.0, 480);
    const auto drums = testsignals::drumHits (2, 48000 * 3, 48000.0, 9000);
    face().tick();
    for (int start = 0; start + 1600 <= drums.getNumSamples(); start += 1600)
    {
        juce::AudioBuffer<float> block (2, 1600);
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, drums, ch, start, 1600);
        harness.run (block, 480);
        face().tick();
    }

    keep (render(), "bus-100");
    keep (render (2.0f), "bus-200");
    keep (window (75), "bus-window-75");
    keep (window (200), "bus-window-200");
    editor->setSize (560, 475);

    const char* tabs[] = { "kick", "snare", "bus" };
    const float tabX[] = { 90, 280, 470 };
    for (int i = 0; i < 3; ++i)
    {
        click (tabX[i], 45);
        keep (render(), juce::String ("tab-") + tabs[i] + "-100");
    }

    const char* characters[] = { "classic", "natural", "smooth" };
    const float characterX[] = { 70, 200, 350 };
    for (int i = 0; i < 3; ++i)
    {
        click (characterX[i], 268);
        keep (render(), juce::String ("character-") + characters[i] + "-100");
    }

    // Every switch on, an odd stereo mode, extremes of the readouts, hover on a switch.
    set ("presence", 1);
    set ("softClip", 1);
    set ("sidechain", 1);
    set ("stereo", 3);
    set ("detectLow", 12345);
    set ("detectHigh", 19000);
    set ("attackTime", 400);
    set ("sustainTime", 25);
    set ("busAttack", -100);
    set ("busSustain", -3.5f);
    processor.listen = true;
    move (520, 297);
    keep (render(), "all-on-100");
    keep (render (2.0f), "all-on-200");
    processor.listen = false;

    // A drag in progress: the readout under the pointer is lit.
    move (140, 297);
    press (140, 297);
    dragInSteps (140, 297, 330);
    keep (render (2.0f), "drag-200");
    release (140, 330);

    set ("bypass", 1);
    keep (render(), "bypassed-100");
    set ("bypass", 0);

    // The preset screen over the panel.
    click (280, 14);
    keep (render(), "preset-screen-100");
    click (520, 70);

    editor.reset();
    harness.prepare (48000.0, 480, 1);
    open();
    keep (render(), "mono-100");
    SUCCEED();
}
