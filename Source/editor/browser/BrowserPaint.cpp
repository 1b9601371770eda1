// The preset screen's painting: strip, category column, list header, rows and tag chips.
#include "editor/browser/Browser.h"

#include "editor/panel/Face.h"

#include "processor/PluginProcessor.h"
#include "editor/Theme.h"
#include "editor/Type.h"
#include "audition/Clips.h"

#include <cmath>

namespace knurl::ui
{
namespace
{
    using juce::Colour;
    using kw::kit::Align;

    // The middle-dot separator between a row's mix percentage and its character word, built once
    // for every row tag.
    const juce::String middleDot = juce::String::charToString ((juce::juce_wchar) 0x00B7);

    // Picks one of three channel colours for a tab. jlimit keeps the index inside the table, so
    // tabOf's -1 for an id that names no tab gets the first colour and anything above 2 gets the
    // last.
    Colour tabColour (int tab)
    {
        static constexpr juce::uint32 colours[3] = { ShaperColours::chanKick, ShaperColours::chanSnare, ShaperColours::chanBus };
        return Colour (colours[juce::jlimit (0, 2, tab)]);
    }

    /** White while the pointer is over the zone, the given colour otherwise. */
    Colour hovered (Colour c, Hot hot, Hot zone) { return hot == zone ? Colour (ShaperColours::white) : c; }

    // Forwards to kw::kit::text. The default maxWidth of 0 is passed on unchanged.
    void label (juce::Graphics& g, const juce::String& s, float x, float y, Colour c, const kw::kit::TextStyle& style,
                Align align = Align::left, float maxWidth = 0.0f)
    {
        kw::kit::text (g, s, x, y, c, style, align, maxWidth);
    }

    /** The width the text takes once drawn, shortened to maxWidth when it would not fit. */
    float shownWidth (const juce::String& s, const kw::kit::TextStyle& style, float maxWidth)
    {
        // Empty text arranges no glyphs, so the caret then sits at the text's start.
        if (s.isEmpty())
            return 0.0f;
        // Lays the text out with the same style and limit that label uses. It measures all glyphs
        // (0, -1) including whitespace, so the caret still moves after a typed trailing space.
        return kw::kit::arrange (s, 0.0f, 0.0f, style, Align::left, maxWidth).getBoundingBox (0, -1, true).getWidth();
    }

    void fill (juce::Graphics& g, juce::Rectangle<float> r, juce::uint32 colour)
    {
        g.setColour (Colour (colour));
        g.fillRect (r);
    }

    // 9.5 is half the 19-unit row height. The offset is 3.2697 for category labels and 3.633 for
    // list rows. For example, y 106 with 3.633 gives round (119.133) = 119, so text lands on a
    // whole design unit.
    float rowBaseline (float y, float offset) { return std::round (y + 9.5f + offset); }

    // Ten points, 36° apart, alternate between radius 3.6 (even k, the tips) and 1.6 (odd k, the
    // notches). k 0 sits at -π/2, straight up because y grows downward, so the star points up from
    // (cx, cy).
    juce::Path star (float cx, float cy)
    {
        juce::Path p;
        for (int k = 0; k < 10; ++k)
        {
            const auto radius = k % 2 == 0 ? 3.6f : 1.6f;
            const auto angle = juce::MathConstants<float>::pi * ((float) k / 5.0f - 0.5f);
            const juce::Point<float> at (cx + radius * std::cos (angle), cy + radius * std::sin (angle));
            if (k == 0)
                p.startNewSubPath (at);
            else
                p.lineTo (at);
        }
        // Closing joins the tenth point to the first, so the hover outline drawn with strokePath
        // has no gap.
        p.closeSubPath();
        return p;
    }

    // Carries the two fields the row tag needs, so user and factory presets share one tag-building
    // path.
    struct Sound
    {
        int algorithm;
        float mix;
    };
} // namespace

// The black fill over the whole preset screen hides the panel beneath before any part is drawn.
// The strip gets its panel fill before paintStrip draws its labels on it.
void Browser::paintBrowser (juce::Graphics& g, Hot hot) const
{
    fill (g, layout::presetScreen.rect(), ShaperColours::black);
    fill (g, layout::strip.rect(), ShaperColours::panel);
    paintStrip (g, hot);
    paintCategories (g);
    paintListHeader (g, hot);
    paintRows (g);
    paintChips (g);
}

void Browser::paintStrip (juce::Graphics& g, Hot hot) const
{
    constexpr float baseline = 76.0f;
    const auto tc = tabColour (currentTab());

    label (g, "PRESETS", 10.0f, baseline, tc, type::caps);
    // The hint starts 19 units past the measured PRESETS label and is limited to end at x 360,
    // before SEARCH at 376.
    const auto hintX = kw::kit::measure ("PRESETS", type::caps) + 19.0f;
    const auto hintMax = 360.0f - hintX;
    const auto hint = hintText();
    label (g, hint, hintX, baseline, Colour (searchActive ? ShaperColours::white : ShaperColours::textDim), type::rowTag, Align::left, hintMax);
    // The search caret goes 1 unit past the hint as drawn, measured with the same style and limit,
    // so it follows the text as it grows.
    if (searchActive && caretVisible())
        fill (g, { hintX + shownWidth (hint, type::rowTag, hintMax) + 1.0f, 67.0f, 1.0f, 10.0f }, tc.getARGB());

    label (g, "SEARCH", 376.0f, baseline, hovered (searchActive ? tc : Colour (ShaperColours::textMuted), hot, Hot::browserSearch), type::caps);

    // One colour serves both the lock glyph and the MIX label: the tab colour while the
    // processor's mix gain is locked. The two therefore light and hover together.
    const auto lockColour = hovered (processor.mixGainLocked() ? tc : Colour (ShaperColours::textMuted), hot, Hot::mixLock);
    drawLock (g, { 438.0f, 67.0f, 7.0f, 9.0f }, lockColour);
    label (g, "MIX", 450.0f, baseline, lockColour, type::caps);

    label (g, "DONE", 550.0f, baseline, hovered (Colour (ShaperColours::textSecondary), hot, Hot::browserDone), type::caps, Align::right);
}

void Browser::paintCategories (juce::Graphics& g) const
{
    const auto tc = tabColour (currentTab());
    const auto& store = processor.userPresets;

    // Header cell of the category column, from y 82 down to 105, just above the list's top at 106.
    fill (g, categoryRowBounds (0).withY (82.0f).withHeight (23.0f), ShaperColours::panel);
    label (g, "CATEGORY", 16.0f, 98.0f, Colour (ShaperColours::textMuted), type::caps);

    // Factory presets are counted per category on every paint. Rows other than YOURS and
    // FAVOURITES read factoryCounts[r].
    int factoryCounts[kNumCategories] {};
    for (const auto& p : kPresets)
        ++factoryCounts[categoryOf (p)];

    for (int r = 0; r < numCategoryRows; ++r)
    {
        const auto row = categoryRowBounds (r);
        const auto y = row.getY();
        // While searching, the list shows found presets rather than a category, so no row is drawn
        // as selected.
        const auto selected = r == category && ! searchActive;
        const auto hover = r == hoverCategoryRow;

        fill (g, row, selected ? ShaperColours::panelSelected : (hover ? ShaperColours::panelHover : ShaperColours::panel));
        if (selected)
            fill (g, row.withWidth (2.0f), tc.getARGB());

        const auto baseline = rowBaseline (y, 3.2697f);
        const juce::String name = r == yours ? "YOURS" : (r == favouritesRow ? "FAVOURITES" : kCategoryNames[r]);
        label (g, name, 16.0f, baseline, Colour (selected || hover ? ShaperColours::white : ShaperColours::textSecondary), type::caps,
               Align::left, 118.0f);

        // YOURS counts the user store's presets and FAVOURITES its starred keys. Other rows use
        // the factory tally.
        const auto count = r == yours ? store.presets.size() : (r == favouritesRow ? store.favourites.size() : factoryCounts[r]);
        label (g, juce::String (count), 150.0f, baseline, selected ? tc : Colour (ShaperColours::textDim), type::rowTag, Align::right);
    }
}

void Browser::paintListHeader (juce::Graphics& g, Hot hot) const
{
    constexpr float baseline = 98.0f;
    const auto tc = tabColour (currentTab());

    // Header band over the list columns, from x 168 across 384 units to 552.
    fill (g, { 168, 82, 384, 23 }, ShaperColours::panel);

    label (g, listTitle(), 178.0f, baseline, Colour (ShaperColours::white), type::caps);

    // IMPORT and EXPORT act on the user store, so they appear only while YOURS is listed and no
    // search has replaced it.
    const auto yoursListed = category == yours && ! searchActive;
    if (yoursListed)
    {
        label (g, "IMPORT", 234.0f, baseline, hovered (Colour (ShaperColours::textMuted), hot, Hot::presetImport), type::caps);
        label (g, "EXPORT", 288.0f, baseline, hovered (Colour (ShaperColours::textMuted), hot, Hot::presetExport), type::caps);
    }

    // Beside EXPORT the indicator moves right of it, where the rest of its zone is, instead of
    // printing over the label.
    if (const auto pages = pageCount(); pages > 1)
        label (g, juce::String (page + 1) + " / " + juce::String (pages),
               yoursListed ? juce::jmax (322.0f, 288.0f + kw::kit::measure ("EXPORT", type::caps) + 8.0f) : 322.0f, baseline,
               hovered (Colour (ShaperColours::textDim), hot, Hot::browserPage), type::rowTag);

    const auto arrows = Colour (ShaperColours::textSecondary);
    // The glyphs at 367 and 541 are the clip-previous and clip-next zones that bracket the
    // audition controls.
    label (g, juce::String::charToString ((juce::juce_wchar) 0x2039), 367.0f, baseline, hovered (arrows, hot, Hot::clipPrevious), type::caps, Align::centre);
    label (g, juce::String::charToString ((juce::juce_wchar) 0x203A), 541.0f, baseline, hovered (arrows, hot, Hot::clipNext), type::caps, Align::centre);

    // While the audition plays, a square in the tab colour takes the play triangle's place and the
    // clip name turns to the tab colour.
    const auto playing = auditionPlaying();
    if (playing)
    {
        fill (g, { 386.0f, 89.5f, 8.0f, 8.0f }, tc.getARGB());
    }
    else
    {
        juce::Path triangle;
        triangle.addTriangle (386.0f, 89.0f, 386.0f, 98.0f, 394.0f, 93.5f);
        g.setColour (hovered (arrows, hot, Hot::audition));
        g.fillPath (triangle);
    }
    // auditionClip is clamped to 0 … numClips - 1 before it indexes kClips. The name is cut at 124
    // units, so it ends at 524, before the next arrow.
    const juce::String clip = audition::kClips[juce::jlimit (0, numClips - 1, auditionClip)].name;
    label (g, clip.toUpperCase(), 400.0f, baseline, hovered (playing ? tc : arrows, hot, Hot::audition), type::caps, Align::left, 124.0f);
}

void Browser::paintRows (juce::Graphics& g) const
{
    // All 28 slots are visited. presetAtSlot decides what each holds, and a slot holding nothing
    // leaves the black background showing.
    for (int slot = 0; slot < slotsPerPage; ++slot)
    {
        const auto id = presetAtSlot (slot);
        if (id == saveSlot)
            paintSaveSlot (g, slot, slotBounds (slot));
        else if (id != nothing)
            paintPresetRow (g, slot, id, slotBounds (slot));
    }
}

void Browser::paintSaveSlot (juce::Graphics& g, int slot, juce::Rectangle<float> row) const
{
    const auto x = row.getX(), y = row.getY(), m = y + 9.5f;
    const auto tc = tabColour (currentTab());
    // The name entry appears here only while a new preset is being named (renameTarget -1) on the
    // tab now shown. Naming started on another tab leaves the "+" row in place.
    const auto namingHere = naming && renameTarget == -1 && namingTab == currentTab();
    const auto hover = slot == hoverSlot;

    fill (g, row, namingHere ? ShaperColours::panelSelected : (hover ? ShaperColours::panelHover : ShaperColours::panel));
    // Unlike preset rows, the save slot always carries the tab-coloured bar.
    fill (g, { x, y, 2, 19 }, tc.getARGB());

    const auto baseline = rowBaseline (y, 3.633f);
    if (namingHere)
    {
        label (g, nameText, x + 16.0f, baseline, Colour (ShaperColours::white), type::rowName, Align::left, 120.0f);
        // The caret is 12 units tall, centred on the row's middle m, and sits 1 unit past the
        // typed name as drawn.
        if (caretVisible())
            fill (g, { x + 16.0f + shownWidth (nameText, type::rowName, 120.0f) + 1.0f, m - 6.0f, 1.0f, 12.0f }, tc.getARGB());
        label (g, "return", x + 178.0f, baseline, Colour (ShaperColours::textDim), type::rowTag, Align::right);
    }
    else
    {
        label (g, "+", x + 5.0f, baseline, tc, type::rowName);
        label (g, "SAVE THIS SOUND", x + 16.0f, baseline, Colour (hover ? ShaperColours::white : ShaperColours::textSecondary), type::caps);
    }
}

void Browser::paintPresetRow (juce::Graphics& g, int slot, int id, juce::Rectangle<float> row) const
{
    const auto x = row.getX(), y = row.getY(), m = y + 9.5f;
    const auto tab = currentTab();
    const auto presetTab = tabOf (id);
    const auto pc = tabColour (presetTab);
    // A row is current only when the preset belongs to the shown tab and is that tab's loaded
    // preset. A preset of another tab never highlights.
    const auto current = presetTab == tab && processor.tabPreset[tab] == id;
    const auto hover = slot == hoverSlot;
    const auto user = id >= kUserPresetBase;
    const auto renaming = naming && renameTarget == id;
    const auto baseline = rowBaseline (y, 3.633f);

    fill (g, row, current ? ShaperColours::panelSelected : (hover ? ShaperColours::panelHover : ShaperColours::panel));
    if (current)
        fill (g, { x, y, 2, 19 }, pc.getARGB());

    const auto starred = isStarred (id);
    // Starred rows get a filled star in the preset's tab colour. Unstarred rows show a thin
    // outline only under the pointer, at the left end where the star zone is.
    if (starred || hover)
    {
        const auto shape = star (x + 7.0f, m);
        if (starred)
        {
            g.setColour (pc);
            g.fillPath (shape);
        }
        else
        {
            g.setColour (Colour (ShaperColours::textDim));
            g.strokePath (shape, juce::PathStrokeType (0.8f));
        }
    }

    const auto nameColour = Colour (current || hover ? ShaperColours::white : ShaperColours::textSecondary);
    if (renaming)
    {
        label (g, nameText, x + 16.0f, baseline, nameColour, type::rowName, Align::left, 116.0f);
        if (caretVisible())
            fill (g, { x + 16.0f + shownWidth (nameText, type::rowName, 116.0f) + 1.0f, m - 6.0f, 1.0f, 12.0f }, pc.getARGB());
        label (g, "return", x + 178.0f, baseline, Colour (ShaperColours::textDim), type::rowTag, Align::right);
        return; // "return" stands where the row's tag or cross would
    }
    // The name is cut at 112 units, ending at x + 128 and leaving the right end for the tag or
    // delete control.
    label (g, processor.presetNameFor (id), x + 16.0f, baseline, nameColour, type::rowName, Align::left, 112.0f);

    // A user row under the pointer, or one whose cross was clicked once, shows the delete control
    // instead of its tag. That is DELETE? after the first click and the cross otherwise.
    if (user && (hover || slot == pendingDeleteSlot))
    {
        if (slot == pendingDeleteSlot)
        {
            label (g, "DELETE?", x + 182.0f, baseline, Colour (ShaperColours::accent), type::rowTag, Align::right);
        }
        else
        {
            g.setColour (Colour (ShaperColours::textDim));
            // Two diagonals of a 7 × 7 cross centred on x + 177, m, inside the delete zone that
            // begins at deleteLeft.
            g.drawLine (x + 173.5f, m - 3.5f, x + 180.5f, m + 3.5f, 1.0f);
            g.drawLine (x + 180.5f, m - 3.5f, x + 173.5f, m + 3.5f, 1.0f);
        }
        return;
    }

    juce::String tag;
    // A preset from another tab is tagged with that tab's name in lower case. A preset of the
    // shown tab is tagged with its sound instead.
    if (presetTab != tab)
    {
        tag = juce::String (kTabNames[juce::jlimit (0, 2, presetTab)]).toLowerCase();
    }
    else
    {
        static constexpr const char* characters[3] = { "classic", "natural", "smooth" };
        // User id 1003 reads user preset 3 through id - kUserPresetBase. Factory ids index
        // kPresets directly.
        const auto sound = user ? Sound { processor.userPresets.presets.getReference (id - kUserPresetBase).algorithm,
                                          processor.userPresets.presets.getReference (id - kUserPresetBase).mix }
                                : Sound { kPresets[id].algorithm, kPresets[id].mix };
        tag = characters[juce::jlimit (0, 2, sound.algorithm)];
        // A mix below 99.5, which would round to 100, adds its rounded percentage. For example,
        // mix 62.4 with algorithm 1 gives "62% · natural", while 99.6 shows only "natural".
        if (sound.mix < 99.5f)
            tag = juce::String (juce::roundToInt (sound.mix)) + "% " + middleDot + " " + tag;
    }
    label (g, tag, x + 178.0f, baseline, current ? pc : Colour (ShaperColours::textDim), type::rowTag, Align::right);
}

void Browser::paintChips (juce::Graphics& g) const
{
    // Chips filter factory categories only, so they are hidden for rows past the factory
    // categories and during a search.
    if (category >= kNumCategories || searchActive)
        return;
    const auto tc = tabColour (currentTab());

    for (int i = 0; i < kNumTags; ++i)
    {
        const auto r = tagChip (i);
        // tagFilter is a bitmask, and chip i is selected when bit i is set. For example, mask 4
        // selects chip 2 only, and 0 selects none.
        const auto selected = (tagFilter & (1u << i)) != 0;
        const auto hover = i == hoverChip;
        fill (g, r, selected ? ShaperColours::panelSelected : (hover ? ShaperColours::panelHover : ShaperColours::panel));
        if (selected)
            fill (g, { r.getX(), r.getY(), r.getWidth(), 1.0f }, tc.getARGB());
        label (g, kTagNames[i], r.getX() + r.getWidth() / 2.0f, std::round (r.getY() + r.getHeight() / 2.0f + 3.2697f),
               Colour (selected || hover ? ShaperColours::white : ShaperColours::textDim), type::rowTag, Align::centre);
    }
}
} // namespace knurl::ui
