// The main panel's painting: header, tabs, the detection strip and the scope, the character
// buttons, the three knobs and the bottom row, all in design units of the 560 × 475 canvas.
#include "editor/panel/Face.h"

#include "dsp/KeyFilter.h"
#include "processor/PluginProcessor.h"
#include "processor/ValueText.h"
#include "editor/Type.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace knurl::ui
{
namespace
{
    using kw::kit::Align;
    namespace C = ShaperColours;

    // Indexed by tab as currentTab() returns it (0 KICK, 1 SNARE, 2 BUS): the tab's live colour,
    // its icon colour when not selected, and the fill under the scope's gain trace.
    constexpr juce::uint32 kTabColours[3] = { C::chanKick, C::chanSnare, C::chanBus };
    constexpr juce::uint32 kTabIconsOff[3] = { C::iconKickOff, C::iconSnareOff, C::iconBusOff };
    constexpr juce::uint32 kTabAreas[3] = { C::areaKick, C::areaSnare, C::areaBus };

    // History entry i is always drawn at the same x: the scope sweeps, it does not scroll.
    constexpr float kHistoryStep = layout::width / (float) (Face::historySize - 1);
    // kCentreY is the horizontal line the level band is mirrored around and the gain trace's fill
    // is closed against.
    constexpr float kScopeTop = layout::scope.y, kScopeHeight = layout::scope.h;
    constexpr float kCentreY = kScopeTop + kScopeHeight / 2.0f;

    juce::Colour colour (juce::uint32 argb) { return juce::Colour (argb); }

    // Reads the bytes as UTF-8, so that characters outside ASCII in the escaped literals below
    // draw as one character each.
    juce::String utf8 (const char* s) { return juce::String (juce::CharPointer_UTF8 (s)); }

    // Colours are passed as packed ARGB and turned into juce::Colour here, so the tables above can
    // stay constexpr integers.
    void fill (juce::Graphics& g, float x, float y, float w, float h, juce::uint32 argb)
    {
        g.setColour (colour (argb));
        g.fillRect (juce::Rectangle<float> (x, y, w, h));
    }

    void fill (juce::Graphics& g, const Area& a, juce::uint32 argb) { fill (g, a.x, a.y, a.w, a.h, argb); }

    // x and y are the top-left corner of the circle's bounding square, not its centre.
    void light (juce::Graphics& g, float x, float y, float size, juce::uint32 argb)
    {
        g.setColour (colour (argb));
        g.fillEllipse (x, y, size, size);
    }

    void label (juce::Graphics& g, const juce::String& s, float x, float baseline, juce::uint32 argb, const kw::kit::TextStyle& style,
                Align align = Align::left, float maxWidth = 0.0f)
    {
        kw::kit::text (g, s, x, baseline, colour (argb), style, align, maxWidth);
    }

    // pattern must consume exactly one double; the result is cut to the 48-byte buffer.
    juce::String format (const char* pattern, double v)
    {
        char text[48];
        std::snprintf (text, sizeof text, pattern, v);
        return text;
    }

    /** Rounded to the nearest integer, ties to even. */
    int nearestEven (double v) { return (int) std::nearbyint (v); }

    /** Attack and Sustain as the host shows them, with the minus sign U+2212: "+35", "−3.5", "0". */
    juce::String bipolarText (float v) { return kw::kit::withMinus (knurl::text::signedTenths (v)); }

    /** A meter's fill, 0 … 1, over the 48 dB it shows. */
    float meterFraction (float db)
    {
        // -48 dB gives 0, -24 dB gives 0.5, 0 dB or louder gives 1; the meters' floor of -90 dB
        // gives a negative fraction and clamps to 0. NaN is checked first because jlimit would
        // pass it through.
        const auto f = (db + 48.0f) / 48.0f;
        return std::isnan (f) ? 0.0f : juce::jlimit (0.0f, 1.0f, f);
    }
} // namespace

void arc (juce::Graphics& g, float cx, float cy, float radius, float startDeg, float endDeg, float thickness, juce::Colour c)
{
    // Written as a negated comparison so that a NaN difference also draws nothing.
    if (! (std::abs (endDeg - startDeg) >= 0.01f))
        return;

    juce::Path path;
    // The framework's arc angles are clockwise from twelve o'clock, as ours are.
    path.addCentredArc (cx, cy, radius, radius, 0.0f, juce::degreesToRadians (startDeg), juce::degreesToRadians (endDeg), true);
    g.setColour (c);
    g.strokePath (path, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

juce::String signedTenths (float value)
{
    // withDecimal keeps the tenth on whole values, as in the header's "0.0"; withMinus then
    // supplies the minus sign the header names.
    return kw::kit::withMinus (knurl::text::signedTenths (value, knurl::text::Whole::withDecimal));
}

juce::String hzShort (float hz)
{
    // Below 1 kHz the value is rounded ties-to-even and shown as whole hertz: 249.5 gives "250
    // Hz", 250.5 also gives "250 Hz".
    if (hz < 1000.0f)
        return juce::String (nearestEven (hz)) + " Hz";
    const auto k = (double) hz / 1000.0;
    // Under 10 kHz one decimal is kept, 2500 giving "2.5 k"; from 10 kHz on %g drops trailing
    // zeros, 12000 giving "12 k" and 12345 giving "12.345 k".
    return format (hz < 10000.0f ? "%.1f" : "%g", k) + " k";
}

//==============================================================================
void Face::paint (juce::Graphics& g)
{
    // Anything no band covers, such as the gaps between them, stays black.
    g.fillAll (colour (C::black));

    // The tick repaints only the strip and the scope: the other bands are skipped unless the
    // clip reaches them. Each band fills its own background, so skipping one changes nothing.
    const auto reaches = [&g] (float top, float bottom) { return g.clipRegionIntersects ({ 0, (int) top, (int) layout::width, (int) (bottom - top) }); };

    // The preset screen covers everything from the strip to the knobs with its own opaque page.
    const auto covered = browser.browserOpen;

    // Each band is painted only when its vertical range meets the clip region; the ranges come
    // from the same layout rectangles the hit test uses.
    if (reaches (layout::header.y, layout::header.bottom()))
        paintHeader (g);
    if (reaches (layout::tabs[0].y, layout::tabs[0].bottom()))
        paintTabs (g);
    // paintScope draws both the detection strip and the scope, so its test spans from the strip's
    // top to the scope's bottom.
    if (reaches (layout::strip.y, layout::scope.bottom()) && ! covered)
        paintScope (g);
    if (reaches (layout::characters[0].y, layout::characters[0].bottom()) && ! covered)
        paintCharacters (g);
    if (reaches (layout::knobs[0].y, layout::knobs[0].bottom()) && ! covered)
        paintKnobs (g);
    // The header, the tabs and the bottom row stay visible while the preset screen is open; only
    // the three middle bands give way to it.
    if (reaches (layout::gain.y, layout::gain.bottom()))
        paintBottomRow (g);

    // Drawn last, over the skipped bands; it is given the hovered zone so it can highlight its own
    // zones.
    if (covered)
        browser.paintBrowser (g, hot);
}

void Face::paintHeader (juce::Graphics& g) const
{
    const auto tab = currentTab();

    fill (g, layout::header, C::headerBg);
    // The bypass light is lit (accent) while the plug-in runs and dark while it is bypassed.
    light (g, layout::bypassLight.x, layout::bypassLight.y, layout::bypassLight.w, isBypassed() ? C::ledOff : C::accent);

    // drawLogo returns the drawn width, so the small accent square always sits 5 units right of
    // the logo whatever its size.
    const auto logoWidth = drawLogo (g, { 30.0f, 8.0f, 0.0f, 0.0f }, colour (C::white));
    fill (g, 30.0f + logoWidth + 5.0f, 17, 3, 3, C::accent);

    // The chevrons sit in the middle of their zones, the name fills its own.
    drawIcon (g, Icon::chevronLeft, zoneArea (Hot::presetPrev).centred (12, 12).rect(),
              colour (hot == Hot::presetPrev ? C::white : C::textDim));
    drawIcon (g, Icon::chevronRight, zoneArea (Hot::presetNext).centred (12, 12).rect(),
              colour (hot == Hot::presetNext ? C::white : C::textDim));

    const auto& nameArea = zoneArea (Hot::presetName);
    // The name shown is the current tab's own preset, centred in its zone and limited to the
    // zone's width; it turns white on hover or while the preset screen it opens is showing.
    label (g, processor.presetNameFor (processor.tabPreset[tab]), nameArea.x + nameArea.w / 2.0f, 18,
           hot == Hot::presetName || browser.browserOpen ? C::white : C::accent, type::preset, Align::centre, nameArea.w);

    drawKwMark (g, kMarkArea.rect());

    // The active slot's letter is white; the other brightens while the pointer is over the A/B
    // zone, as the zone is clicked to switch.
    const auto slot = processor.abIndex;
    const auto inactive = hot == Hot::abCompare ? C::textSecondary : C::textMuted;
    label (g, "A", 438, 18, slot == 0 ? C::white : inactive, type::caps, Align::centre);
    fill (g, 450.5f, 9, 1, 10, C::ledOff);
    label (g, "B", 464, 18, slot == 1 ? C::white : inactive, type::caps, Align::centre);
}

void Face::paintTabs (juce::Graphics& g) const
{
    static const char* const labels[3] = { "KICK", "SNARE", "BUS" };
    static const Icon icons[3] = { Icon::channelKick, Icon::channelSnare, Icon::channelBus };
    const auto tab = currentTab();

    for (int i = 0; i < 3; ++i)
    {
        const auto& area = layout::tabs[i];
        const auto current = i == tab;
        // Relies on the three tab zones following each other in Hot, as click() does when it maps
        // a tab zone to its index.
        const auto hovered = hot == (Hot) ((int) Hot::tabKick + i);

        fill (g, area, current ? C::panelSelected : (hovered ? C::panelHover : C::panel));

        const auto w = kw::kit::measure (labels[i], type::tab);
        // Centres icon, gap and label together: the icon plus gap take 26 units, so a 40-unit
        // label in a 186-unit tab starts its icon 60 units in.
        const auto xs = area.x + (area.w - (26.0f + w)) / 2.0f;
        drawIcon (g, icons[i], { xs, 37, 17, 17 }, colour (current ? kTabColours[i] : kTabIconsOff[i]));
        label (g, labels[i], xs + 26.0f, 51, current ? C::white : C::textMuted, type::tab);

        // A 2-unit underline in the tab's colour along the bottom of the selected tab.
        if (current)
            fill (g, area.x, area.bottom() - 2.0f, area.w, 2, kTabColours[i]);
    }
}

void Face::paintScope (juce::Graphics& g) const
{
    static const char* const kStereo[4] = { "STEREO", "MID", "SIDE", "DUAL" };

    const auto tab = currentTab();
    const auto bypassed = isBypassed();
    // Live readouts take the tab's colour, and a dim grey while bypassed.
    const auto live = bypassed ? C::textDim : kTabColours[tab];

    // The detection strip.
    fill (g, layout::strip, C::panel);
    label (g, "ENVELOPE", 10, 76, live, type::caps);
    label (g, "DETECT", 84, 76, C::textMuted, type::caps);

    const auto lowHz = detectLow->value(), highHz = detectHigh->value();
    // An edge reads white while hovered or while it is being dragged, even after the pointer
    // leaves its zone.
    const auto lowShown = hot == Hot::detectLow || dragHot == Hot::detectLow;
    const auto highShown = hot == Hot::detectHigh || dragHot == Hot::detectHigh;
    // Where the key filter leaves the band open the edges do nothing: they read dim.
    const auto lowOpen = lowHz <= dsp::KeyFilter::lowEdge, highOpen = highHz >= dsp::KeyFilter::highEdge;
    // Precedence: hovered or dragged first, then an open edge reads dim, else the live colour.
    label (g, hzShort (lowHz), 172, 76, lowShown ? C::white : (lowOpen ? C::textDim : live), type::smallNum, Align::right);
    label (g, utf8 ("\xe2\x80\x93"), 179, 76, C::textDim, type::small, Align::centre);
    label (g, hzShort (highHz), 186, 76, highShown ? C::white : (highOpen ? C::textDim : live), type::smallNum);

    // The stereo mode only matters with two processed channels, so it is hidden for mono.
    if (processor.chain.view().processedChannels() == 2)
    {
        const auto index = knurl::choiceIndex (stereo->value(), 4);
        label (g, kStereo[index], 300, 76, hot == Hot::stereoMode ? C::white : (index == 0 ? C::textMuted : live), type::caps);
    }

    const auto keyOn = sidechain->value() > 0.5f;
    const auto keyPresent = processor.chain.view().sidechainPresent();
    // EXT is muted while off, dim while on without a sidechain signal, and live only when on and
    // fed; its light follows the same three states.
    label (g, "EXT", 248, 76, hot == Hot::sidechain ? C::white : (! keyOn ? C::textMuted : (! keyPresent ? C::textDim : live)), type::caps);
    light (g, 248.0f + kw::kit::measure ("EXT", type::caps) + 6.0f, 73, 5, ! keyOn ? C::ledOff : (! keyPresent ? C::textDim : live));

    // While bypassed the range stays at zero and reads "0.0 / 0.0 dB".
    float lo = 0.0f, hi = 0.0f;
    if (! bypassed)
    {
        // Covers every entry, including those not yet filled since the history was cleared, which
        // hold 0 dB.
        const auto [minIt, maxIt] = std::minmax_element (gainHistory.begin(), gainHistory.end());
        lo = *minIt;
        hi = *maxIt;
    }
    const auto range = signedTenths (lo) + " / " + signedTenths (hi) + " dB";
    const auto rangeWidth = kw::kit::measure (range, type::smallNum);
    label (g, range, 550, 76, live, type::smallNum, Align::right);
    // SHAPING is right-aligned 8 units left of the measured range text, so it moves as the numbers
    // change width.
    label (g, "SHAPING", 550.0f - rangeWidth - 8.0f, 76, C::textMuted, type::caps, Align::right);

    // The scope.
    const juce::Graphics::ScopedSaveState saved (g);
    // Everything drawn from here to the end of the function is clipped to the scope rectangle; the
    // saved state restores the previous clip on return.
    g.reduceClipRegion (layout::scope.rect().toNearestInt());

    fill (g, layout::scope, C::black);
    // Minor grid lines; x runs over the full 560-unit width in quarters.
    for (const auto y : { 122.0f, 213.0f })
        fill (g, 0, y, layout::width, 1, C::gridMinor);
    for (const auto x : { 140.0f, 280.0f, 420.0f })
        fill (g, x, kScopeTop, 1, kScopeHeight, C::gridMinor);
    fill (g, 0, kCentreY, layout::width, 1, C::gridCentre);

    const auto xAt = [] (int i) { return (float) i * kHistoryStep; };

    {
        // The input level as a band around the centre line.
        std::array<float, historySize> reach {};
        for (int i = 0; i < historySize; ++i)
        {
            // Levels at or below -90 dB count as silence. 0 dB gives amplitude 1 and a half-height
            // of 46 units; -6 dB gives about 23; the cap at 1.86 limits it to about 85.6 units.
            const auto db = levelHistory[(size_t) i];
            const auto a = db > -90.0f ? std::pow (10.0f, db / 20.0f) : 0.0f;
            reach[(size_t) i] = 46.0f * juce::jmin (a, 1.86f);
        }

        juce::Path band;
        band.preallocateSpace (3 * 2 * historySize + 8);
        // The outline runs left to right along the upper edge and back right to left along the
        // lower, so one closed path fills the band symmetrically.
        band.startNewSubPath (xAt (0), kCentreY - reach[0]);
        for (int i = 1; i < historySize; ++i)
            band.lineTo (xAt (i), kCentreY - reach[(size_t) i]);
        for (int i = historySize - 1; i >= 0; --i)
            band.lineTo (xAt (i), kCentreY + reach[(size_t) i]);
        band.closeSubPath();
        g.setColour (colour (C::waveBand));
        g.fillPath (band);
    }

    {
        // The applied gain, in two pieces so that the newest and the oldest entry are never joined.
        const auto yAt = [this, bypassed] (int i) {
            const auto db = bypassed ? 0.0f : gainHistory[(size_t) i];
            // 0 dB sits 86 units below the scope top and each dB moves 4.6 units, cut boss to 4 …
            // 168: +10 dB lands at 40, -20 dB would be 178 and stops at 168. While bypassed the
            // trace is flat at 0 dB.
            return kScopeTop + juce::jlimit (4.0f, 168.0f, 86.0f - 4.6f * db);
        };
        const auto area = colour (bypassed ? C::areaBypass : kTabAreas[tab]);
        const auto trace = colour (bypassed ? C::textDisabled : kTabColours[tab]);
        const juce::PathStrokeType stroke (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

        // historyWrite is the next slot to be overwritten, so slot historyWrite - 1 is the newest
        // entry and historyWrite the oldest; splitting there leaves the sweep's gap unjoined. With
        // historyWrite at 0 the first piece is empty and the whole history is one piece.
        const std::pair<int, int> pieces[] = { { 0, historyWrite - 1 }, { historyWrite, historySize - 1 } };
        for (const auto& [first, last] : pieces)
        {
            // A piece of fewer than two entries cannot form a line and is skipped.
            if (last - first + 1 < 2)
                continue;

            juce::Path fillPath, line;
            fillPath.preallocateSpace (3 * (last - first + 4));
            line.preallocateSpace (3 * (last - first + 2));
            // The fill runs from the centre line out to the trace and back, so the shaded area
            // lies between 0 dB and the applied gain.
            fillPath.startNewSubPath (xAt (first), kCentreY);
            for (int i = first; i <= last; ++i)
            {
                const auto x = xAt (i), y = yAt (i);
                fillPath.lineTo (x, y);
                if (i == first)
                    line.startNewSubPath (x, y);
                else
                    line.lineTo (x, y);
            }
            fillPath.lineTo (xAt (last), kCentreY);
            fillPath.closeSubPath();

            g.setColour (area);
            g.fillPath (fillPath);
            g.setColour (trace);
            g.strokePath (line, stroke);
        }
    }

    // Uses the same spacing as xAt, floored to a whole unit, marking where the next entry will be
    // written.
    const auto playheadX = std::floor ((float) historyWrite * layout::width / (float) (historySize - 1));
    fill (g, playheadX, kScopeTop, 1, kScopeHeight, C::playhead);

    juce::String caption;
    if (bypassed)
    {
        caption = "bypassed";
    }
    else
    {
        static const char* const characters[3] = { "classic", "natural", "smooth" };
        const auto dot = utf8 ("\xc2\xb7");

        // Hits: level steps of more than 6 dB above the quieter of the two entries before,
        // oldest first, each followed by a dead time of 10 entries.
        int hits = 0, skip = 0;
        // Starts two entries after the oldest, so both comparison entries lie in the same
        // chronological run. Example: -40, -40, then -30 dB is a step of 10 dB from above -50 dB,
        // so it counts one hit and the next 10 entries are skipped.
        for (int k = 2; k < historySize; ++k)
        {
            if (skip > 0)
            {
                --skip;
                continue;
            }
            const auto i = (historyWrite + k) % historySize;
            const auto before = juce::jmin (levelHistory[(size_t) ((i + historySize - 2) % historySize)],
                                            levelHistory[(size_t) ((i + historySize - 1) % historySize)]);
            if (levelHistory[(size_t) i] > -50.0f && levelHistory[(size_t) i] - before > 6.0f)
            {
                ++hits;
                skip = 10;
            }
        }

        // Summarises the character, the hit count and the switches that affect the sound, in lower
        // case.
        caption << characters[currentCharacter()] << " " << dot << " " << hits << " hits " << dot << " air "
                << (presence->value() > 0.5f ? "on" : "off");
        if (autoGain->value() > 0.5f)
            caption << " " << dot << " auto " << signedTenths (processor.chain.view().autoGainDb()) << " dB";
        if (processor.listen.load())
            caption << " " << dot << " listening";
    }
    const auto captionWidth = kw::kit::measure (caption, type::small);
    // A black backdrop 8 units wider than the caption hides the traces behind the text, which
    // starts 4 units inside it.
    fill (g, 10, 231.5f, captionWidth + 8.0f, 17.5f, C::black);
    label (g, caption, 14, 244, C::textMuted, type::small);

    const auto zeroWidth = kw::kit::measure ("0 dB", type::zeroDb);
    fill (g, 546.0f - (zeroWidth + 8.0f), 161, zeroWidth + 8.0f, 14, C::black);
    label (g, "0 dB", 542, 172, C::textDim, type::zeroDb, Align::right);

    // Each meter is a 3-unit column from y 92 to 250, lit from the bottom: -12 dB gives 0.75 and a
    // 118.5-unit fill.
    const auto meter = [&g] (float x, float db, juce::uint32 argb) {
        fill (g, x, 92, 3, 158, C::ledOff);
        if (const auto f = meterFraction (db); f > 0.0f)
            fill (g, x, 250.0f - 158.0f * f, 3, 158.0f * f, argb);
    };
    // Input in grey at the left, output in the live colour at the right, with the clip light above
    // the output column while clipHold counts down.
    meter (551, meterIn, C::textDim);
    meter (555, meterOut, live);
    fill (g, 555, 86, 3, 4, clipHold > 0 ? C::accent : C::ledOff);
}

void Face::paintCharacters (juce::Graphics& g) const
{
    static const char* const labels[3] = { "CLASSIC", "NATURAL", "SMOOTH" };
    static const Icon icons[3] = { Icon::modeClassic, Icon::modeNatural, Icon::modeSmooth };

    const auto tabColour = kTabColours[currentTab()];
    const auto character = currentCharacter();

    for (int i = 0; i < 3; ++i)
    {
        const auto& area = layout::characters[i];
        const auto current = i == character;

        // Hover only changes the background; the selected character is shown by its icon, label
        // colour and underline.
        fill (g, area, hot == (Hot) ((int) Hot::classic + i) ? C::panelHover : C::panel);

        const auto w = kw::kit::measure (labels[i], type::mode);
        // Same centring as the tabs, with a 23-unit icon plus gap.
        const auto xs = area.x + (area.w - (23.0f + w)) / 2.0f;
        drawIcon (g, icons[i], { xs, 261, 16, 16 }, colour (current ? tabColour : C::iconOff));
        label (g, labels[i], xs + 23.0f, 273, current ? tabColour : C::textMuted, type::mode);

        if (current)
            fill (g, area.x, area.bottom() - 2.0f, area.w, 2, tabColour);
    }

    const auto airOn = presence->value() > 0.5f;
    fill (g, layout::air, hot == Hot::air ? C::panelHover : C::panel);
    const auto w = kw::kit::measure ("AIR", type::mode);
    // AIR is right-aligned against x 535.1, with its icon 22 units further left of the measured
    // label.
    drawIcon (g, Icon::presence, { 535.1f - w - 22.0f, 261, 15, 15 }, colour (airOn ? tabColour : C::iconOff));
    label (g, "AIR", 535.1f - w, 272, airOn ? tabColour : C::textMuted, type::mode);
    light (g, 542.1f, 265, 6, airOn ? tabColour : C::ledOff);
}

void Face::paintKnobs (juce::Graphics& g) const
{
    constexpr float centreY = 359.0f, radius = 28.12f, thickness = 2.664f;
    const auto tab = currentTab();
    const auto tabColour = kTabColours[tab];
    const auto bypassed = isBypassed();
    const auto minus = utf8 ("\xe2\x88\x92");
    // The third knob's name depends on the tab, from kMojoNames.
    const juce::String names[3] = { "ATTACK", "SUSTAIN", juce::String (knurl::kMojoNames[tab]).toUpperCase() };

    for (int k = 0; k < 3; ++k)
    {
        const auto cx = kKnobCentres[k];
        // Each tab has its own three knobs, so switching tabs shows that tab's values.
        const auto v = tabKnobs[(size_t) tab][(size_t) k]->value();
        const auto bipolar = k < 2;

        fill (g, layout::knobs[k], C::panel);

        const auto valueText = bipolar ? bipolarText (v) : juce::String (nearestEven (v));
        label (g, valueText, cx, 313, bypassed ? C::textDisabled : tabColour, type::knobValue, Align::centre);

        // Attack and Sustain turn 1.35° per unit around twelve o'clock, so 100 reaches 135°, the
        // end of the track; the third knob maps 0 … 100 onto -135° … 135°, 50 pointing straight
        // up.
        const auto angle = bipolar ? 1.35f * v : 2.7f * v - 135.0f;
        arc (g, cx, centreY, radius, -135.0f, 135.0f, thickness, colour (C::ledOff));
        // The bipolar arcs grow from twelve o'clock towards the value; at 0 the arc is too short
        // and arc() draws nothing.
        arc (g, cx, centreY, radius, bipolar ? 0.0f : -135.0f, angle, thickness, colour (bypassed ? C::arcDisabled : tabColour));

        juce::Path pointer;
        // The pointer is drawn upright above the centre and then rotated about the knob centre by
        // the same angle as the arc.
        pointer.startNewSubPath (cx, 357.52f);
        pointer.lineTo (cx, 335.32f);
        pointer.applyTransform (juce::AffineTransform::rotation (juce::degreesToRadians (angle), cx, centreY));
        g.setColour (colour (C::white));
        g.strokePath (pointer, juce::PathStrokeType (2.22f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

        const auto left = bipolar ? minus : juce::String ("0");
        const auto right = bipolar ? juce::String ("+") : juce::String ("100");
        const auto wL = kw::kit::measure (left, type::small);
        const auto wN = kw::kit::measure (names[k], type::knobName);
        const auto wR = kw::kit::measure (right, type::small);
        // Centres the row "minimum, name, maximum" under the knob with 7-unit gaps between the
        // measured pieces.
        const auto start = cx - (wL + 7.0f + wN + 7.0f + wR) / 2.0f;
        label (g, left, start, 411, C::textMuted, type::small);
        label (g, names[k], start + wL + 7.0f, 411, C::textSecondary, type::knobName);
        label (g, right, start + wL + 7.0f + wN + 7.0f, 411, C::textMuted, type::small);
    }

    // The time readouts above the Attack and Sustain knobs.
    const auto timeReadout = [&] (Hot zone, float right, float value) {
        const auto shown = hot == zone || dragHot == zone;
        const auto text = juce::String (nearestEven (value)) + "%";
        // A time reads in the tab's colour once it is more than half a percent away from 100%, and
        // dim at 100%.
        label (g, text, right, 301, shown ? C::white : (std::abs (value - 100.0f) > 0.5f ? tabColour : C::textDim), type::smallNum,
               Align::right);
        // TIME is placed 6 units left of the measured percentage, both right-aligned.
        label (g, "TIME", right - kw::kit::measure (text, type::smallNum) - 6.0f, 301, shown ? C::white : C::textMuted, type::caps,
               Align::right);
    };
    timeReadout (Hot::attackTime, 174, attackTime->value());
    timeReadout (Hot::sustainTime, 361, sustainTime->value());

    const auto listening = processor.listen.load();
    // LISTEN shows processor.listen, which click() flips without a parameter.
    label (g, "LISTEN", 535, 301, hot == Hot::listen ? C::white : (listening ? tabColour : C::textMuted), type::caps, Align::right);
    light (g, 542, 294, 6, listening ? tabColour : C::ledOff);
}

void Face::paintBottomRow (juce::Graphics& g) const
{
    constexpr float radius = 9.88f, thickness = 1.82f;
    const auto tabColour = kTabColours[currentTab()];

    // Each bottom-row panel fills its own background before its contents.
    for (const auto& panel : { layout::gain, layout::mix, layout::softClip, layout::bypass })
        fill (g, panel, C::panel);

    const auto gainDb = gain->value();
    arc (g, 25, 451, radius, -135.0f, 135.0f, thickness, colour (C::ledOff));
    // -12 … +12 dB spans the 270° track: 0 dB points straight up and +6 dB reaches 67.5°.
    arc (g, 25, 451, radius, -135.0f, (gainDb + 12.0f) * 270.0f / 24.0f - 135.0f, thickness, colour (C::accent));
    label (g, "GAIN", 47, 454, C::textMuted, type::caps);
    label (g, signedTenths (gainDb), 175, 456, C::accent, type::gainValue, Align::right);
    const auto autoOn = autoGain->value() > 0.5f;
    label (g, "AUTO", 96, 454, hot == Hot::autoGain ? C::white : (autoOn ? C::accent : C::textMuted), type::caps);
    light (g, 96.0f + kw::kit::measure ("AUTO", type::caps) + 6.0f, 448, 6, autoOn ? C::accent : C::ledOff);

    const auto mixPercent = mix->value();
    arc (g, 207, 451, radius, -135.0f, 135.0f, thickness, colour (C::ledOff));
    // Mix uses the same 0 … 100 to -135° … 135° mapping as the third knob.
    arc (g, 207, 451, radius, -135.0f, 2.7f * mixPercent - 135.0f, thickness, colour (tabColour));
    label (g, "MIX", 224, 454, hot == Hot::mix || dragHot == Hot::mix ? C::white : C::textMuted, type::caps);
    label (g, juce::String (nearestEven (mixPercent)) + "%", 292, 456, tabColour, type::gainValue, Align::right);

    const auto clipOn = softClip->value() > 0.5f;
    drawIcon (g, Icon::softClip, { 313, 443.5f, 17, 17 }, colour (clipOn ? tabColour : C::iconOff));
    label (g, "SOFT CLIP", 339, 454, hot == Hot::softClip ? C::white : (clipOn ? tabColour : C::textMuted), type::caps);
    light (g, 339.0f + kw::kit::measure ("SOFT CLIP", type::caps) + 9.0f, 448, 6, clipOn ? tabColour : C::ledOff);

    const auto bypassed = isBypassed();
    // Bypass uses the warning colour, where the other switches light in the tab's colour.
    drawIcon (g, Icon::power, { 440, 443, 17, 17 }, colour (bypassed ? C::warn : C::iconOff));
    label (g, "BYPASS", 466, 454, hot == Hot::bypass ? C::white : (bypassed ? C::warn : C::textMuted), type::caps);
    light (g, 466.0f + kw::kit::measure ("BYPASS", type::caps) + 9.0f, 448, 6, bypassed ? C::warn : C::ledOff);
}
} // namespace knurl::ui
