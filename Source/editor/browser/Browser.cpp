/*
 * Holds the preset screen's state and behaviour, drawn by the face component it is given. The face
 * forwards pointer, key, timer and zone events to it in design-canvas coordinates. The handlers
 * change the category, page, tag filter, search or naming state, save through the processor's user
 * preset store, and repaint the face. Factory presets use ids 0 … kNumPresets − 1, user presets
 * use kUserPresetBase plus their store index, and saveSlot and nothing mark the remaining slots.
 * The face asks for keyboard focus only while a name or a search is being typed.
 */
#include "editor/browser/Browser.h"

#include "editor/panel/Face.h"

#include "processor/PluginProcessor.h"
#include "presets/PresetExchange.h"
#include "editor/Type.h"
#include "audition/Clips.h"

#include <kit/telemetry/Service.h>

namespace knurl::ui
{
namespace
{
    kw::kit::telemetry::Service& usage() { return kw::kit::telemetry::Service::shared(); }

    bool contains (juce::Rectangle<float> r, juce::Point<float> p) { return r.contains (p); }

    /** The name of the lowest tag bit among the first twelve; the last tag when none is set. */
    juce::String tagReportName (std::uint32_t mask)
    {
        // The last index is never tested, so a mask with no bit among the earlier tags falls
        // through to the last name. For example, mask 0b100 gives kTagNames[2].
        for (int i = 0; i < kNumTags - 1; ++i)
            if ((mask & (1u << i)) != 0)
                return kTagNames[i];
        return kTagNames[kNumTags - 1];
    }
} // namespace

// alive holds a pointer to this Browser; file dialogs keep only a weak_ptr to it, so answers that
// arrive after destruction are dropped.
Browser::Browser (KnurlProcessor& p, juce::Component& owner)
    : processor (p), face (owner), alive (std::make_shared<Browser*> (this))
{
}

Browser::~Browser() = default;

//==============================================================================
int Browser::currentTab() const
{
    // The raw mode value becomes a tab index from 0 to 2.
    return choiceIndex (processor.parameters.getRawParameterValue (id::mode)->load(), 3);
}

int Browser::tabOf (int id) const
{
    if (juce::isPositiveAndBelow (id, kNumPresets))
        return kPresets[id].mode;
    const auto& user = processor.userPresets.presets;
    if (juce::isPositiveAndBelow (id - kUserPresetBase, user.size()))
        return user.getReference (id - kUserPresetBase).mode;
    // −1 for ids in neither range, such as the saveSlot and nothing markers.
    return -1;
}

juce::String Browser::keyFor (int id) const
{
    // Any id below the user base is clamped into the factory range, so a negative id yields the
    // first factory preset's key.
    if (id < kUserPresetBase)
        return UserPresets::keyForFactory (kPresets[juce::jlimit (0, kNumPresets - 1, id)]);
    const auto& user = processor.userPresets.presets;
    if (juce::isPositiveAndBelow (id - kUserPresetBase, user.size()))
        return UserPresets::keyForUser (user.getReference (id - kUserPresetBase));
    return {};
}

bool Browser::isStarred (int id) const
{
    const auto key = keyFor (id);
    // An empty key, from an out-of-range user id, is never starred.
    return key.isNotEmpty() && processor.userPresets.favourites.contains (key);
}

bool Browser::auditionPlaying() const { return processor.auditionPlayer.index() >= 0; }

juce::Array<int> Browser::visiblePresets() const
{
    juce::Array<int> list;
    const auto& store = processor.userPresets;

    // Search ignores the category and tag filter. Factory presets match on name or description,
    // user presets on name only, without regard to case; factory matches come first.
    if (searchActive && searchText.isNotEmpty())
    {
        for (int i = 0; i < kNumPresets; ++i)
            if (juce::String (kPresets[i].name).containsIgnoreCase (searchText)
                || juce::String (kPresets[i].description).containsIgnoreCase (searchText))
                list.add (i);
        for (int j = 0; j < store.presets.size(); ++j)
            if (store.presets.getReference (j).name.containsIgnoreCase (searchText))
                list.add (kUserPresetBase + j);
        return list;
    }

    if (category == favouritesRow)
    {
        for (int i = 0; i < kNumPresets; ++i)
            if (store.favourites.contains (UserPresets::keyForFactory (kPresets[i])))
                list.add (i);
        for (int j = 0; j < store.presets.size(); ++j)
            if (store.favourites.contains (UserPresets::keyForUser (store.presets.getReference (j))))
                list.add (kUserPresetBase + j);
    }
    else if (category == yours)
    {
        // Grouped by tab 0, 1, 2, keeping store order within each tab; a user preset whose mode
        // lies outside 0 … 2 is never listed here.
        for (int tab = 0; tab < 3; ++tab)
            for (int j = 0; j < store.presets.size(); ++j)
                if (store.presets.getReference (j).mode == tab)
                    list.add (kUserPresetBase + j);
    }
    else
    {
        // A preset is listed when its category matches and either no filter is set or it shares at
        // least one tag bit with the filter.
        for (int i = 0; i < kNumPresets; ++i)
            if (categoryOf (kPresets[i]) == category && (tagFilter == 0 || (kPresets[i].tags & tagFilter) != 0))
                list.add (i);
    }
    return list;
}

int Browser::pageCount() const
{
    // The yours list reserves one extra position for the save row. With 0 presets this gives 1
    // page, and a list exactly one page long spills onto a second; jmax keeps at least 1.
    const auto s = category == yours && ! searchActive ? 1 : 0;
    return juce::jmax (1, (visiblePresets().size() + s + slotsPerPage - 1) / slotsPerPage);
}

int Browser::presetAtSlot (int slot) const
{
    if (! juce::isPositiveAndBelow (slot, slotsPerPage))
        return nothing;
    const auto list = visiblePresets();
    const auto i = page * slotsPerPage + slot;
    if (i < list.size())
        return list[i];
    // The save row sits straight after the last user preset. When the tab is full, that position
    // stays empty but still counts toward pageCount.
    if (i == list.size() && category == yours && ! searchActive)
        return processor.userPresets.countInTab (currentTab()) < UserPresets::kMaxPerTab ? saveSlot : nothing;
    return nothing;
}

juce::Rectangle<float> Browser::slotBounds (int slot)
{
    // Slots fill a column top to bottom before moving to the next column.
    return { columnX[slot / rowsPerColumn], listTop + rowPitch * (float) (slot % rowsPerColumn), rowWidth, rowHeight };
}

int Browser::slotAt (juce::Point<float> p) const
{
    if (! browserOpen)
        return -1;
    for (int column = 0; column < 2; ++column)
        for (int row = 0; row < rowsPerColumn; ++row)
            if (const auto slot = column * rowsPerColumn + row; contains (slotBounds (slot), p))
                return slot;
    return -1;
}

juce::Rectangle<float> Browser::tagChip (int i) const
{
    // Chips flow left to right from (10, 390) and wrap at x 550 onto rows 17 apart. Each is its
    // text width plus 14, with a 6 gap. Chip i is found by laying out every chip before it: a
    // 40-wide first chip puts the second at x 56. Out-of-range indices give an empty rectangle.
    auto x = 10.0f, y = 390.0f;
    for (int j = 0; j <= i && j < kNumTags; ++j)
    {
        const auto width = kw::kit::measure (kTagNames[j], type::rowTag) + 14.0f;
        if (x + width > 550.0f)
        {
            x = 10.0f;
            y += 17.0f;
        }
        if (j == i)
            return { x, y, width, 14.0f };
        x += width + 6.0f;
    }
    return {};
}

int Browser::tagChipAt (juce::Point<float> p) const
{
    // Chips exist only for real categories, not for the rows from kNumCategories on, and are
    // hidden during search.
    if (! browserOpen || category >= kNumCategories || searchActive)
        return -1;
    for (int i = 0; i < kNumTags; ++i)
        if (contains (tagChip (i), p))
            return i;
    return -1;
}

juce::Rectangle<float> Browser::categoryRowBounds (int row)
{
    return { 6.0f, listTop + rowPitch * (float) row, 152.0f, rowHeight };
}

int Browser::categoryRowAt (juce::Point<float> p) const
{
    if (! browserOpen)
        return -1;
    for (int r = 0; r < numCategoryRows; ++r)
        if (contains (categoryRowBounds (r), p))
            return r;
    return -1;
}

bool Browser::covers (juce::Point<float> p) const
{
    // Only the vertical band is tested; any x counts.
    return browserOpen && p.y >= layout::presetScreen.y && p.y < layout::presetScreen.bottom();
}

Hot Browser::zoneAt (juce::Point<float> p) const
{
    if (! browserOpen)
        return Hot::none;
    const auto yoursListed = category == yours && ! searchActive;

    // The previous-clip arrow is tested before the page indicator: the two zones overlap at
    // x 356 … 378, and the arrow has nowhere else to be clicked, while the page indicator keeps
    // x 318 … 356 (all of its text).
    const std::pair<Hot, bool> candidates[] = {
        { Hot::browserDone, true },
        { Hot::browserSearch, true },
        { Hot::mixLock, true },
        { Hot::presetImport, yoursListed },
        { Hot::presetExport, yoursListed },
        { Hot::clipPrevious, true },
        { Hot::browserPage, pageCount() > 1 },
        { Hot::audition, true },
        { Hot::clipNext, true },
    };
    // The first matching zone in list order wins; zones marked absent are skipped.
    for (const auto& [zone, present] : candidates)
        if (present && zoneArea (zone).contains (p))
            return zone;
    return Hot::none;
}

//==============================================================================
void Browser::repaint() { face.repaint(); }

void Browser::askForFocus (bool take)
{
    face.setWantsKeyboardFocus (true);
    if (take)
        face.grabKeyboardFocus();
}

void Browser::stopAskingForFocus() { face.setWantsKeyboardFocus (false); }

void Browser::toggleBrowser()
{
    browserOpen = ! browserOpen;
    // Stale hover and an armed delete would otherwise reappear when the screen shows again.
    hoverSlot = hoverCategoryRow = hoverChip = pendingDeleteSlot = -1;
    cancelNaming();

    if (browserOpen)
    {
        // Another instance may have saved presets since.
        processor.reloadUserPresets();

        // The screen opens on the category holding the current tab's loaded preset, or on yours
        // for a user preset.
        const auto current = processor.tabPreset[currentTab()];
        category = current >= kUserPresetBase ? yours : categoryOf (kPresets[juce::jlimit (0, kNumPresets - 1, current)]);
        page = 0;
        // A search left running while the screen was closed takes the keys back.
        if (searchActive)
            askForFocus (true);
        usage().viewOpened ("preset_screen");
    }
    else
    {
        stopAskingForFocus(); // a search left open waits, hidden, without taking keys
    }
    repaint();
}

void Browser::closeBrowser()
{
    browserOpen = false;
    hoverSlot = hoverCategoryRow = hoverChip = pendingDeleteSlot = -1;
    cancelNaming();
    stopAskingForFocus(); // a search left open waits, hidden, without taking keys
    repaint();
}

void Browser::stopSearch()
{
    searchActive = false;
    searchText.clear();
    stopAskingForFocus();
}

void Browser::selectCategory (int row)
{
    // Picking the current category does nothing, unless a search is running, in which case it ends
    // the search.
    if (! juce::isPositiveAndBelow (row, numCategoryRows) || (row == category && ! searchActive))
        return;
    stopSearch();
    statusMessage.clear();
    category = row;
    page = 0;
    hoverSlot = pendingDeleteSlot = -1;
    cancelNaming();
    usage().viewOpened (row == yours ? "presets_yours" : (row == favouritesRow ? "presets_favourites" : kCategoryNames[row]));
    repaint();
}

void Browser::setTagFilter (std::uint32_t mask)
{
    if (mask == tagFilter)
        return;
    tagFilter = mask;
    page = 0;
    hoverSlot = -1;
    // Clearing the filter is not reported.
    if (mask != 0)
        usage().featureUsed ("preset_tag", tagReportName (mask));
    repaint();
}

void Browser::clickChip (int i)
{
    // Only one tag filters at a time. With tag 3 active, clicking chip 3 clears the filter and
    // clicking chip 5 sets 1 << 5.
    if (juce::isPositiveAndBelow (i, kNumTags))
        setTagFilter (tagFilter == (1u << i) ? 0u : (1u << i));
}

void Browser::clickBrowser (int slot, juce::Point<float> p)
{
    const auto id = presetAtSlot (slot);
    auto& store = processor.userPresets;

    // renameTarget −1 marks the name being typed as a new preset rather than a rename.
    if (id == saveSlot)
    {
        naming = true;
        renameTarget = -1;
        namingTab = currentTab();
        nameText = store.suggestedName ((Mode) namingTab);
        blinkTicks = 0;
        pendingDeleteSlot = -1;
        askForFocus (true);
        repaint();
        return;
    }

    // Any other click abandons a name being typed, without saving it.
    if (naming)
        cancelNaming();

    if (id == nothing)
    {
        pendingDeleteSlot = -1;
        repaint();
        return;
    }

    // The star strip at the left of the row toggles the favourite by key and saves at once.
    const auto left = columnX[slot / rowsPerColumn];
    if (p.x >= left && p.x < left + starWidth)
    {
        const auto key = keyFor (id);
        if (store.favourites.contains (key))
            store.favourites.removeString (key);
        else
            store.favourites.add (key);
        reportSave (processor.saveUserPresets());
        usage().featureUsed ("preset_favourite", {});
        repaint();
        return;
    }

    // Deleting needs two clicks on the same slot. The first arms pendingDeleteSlot, and any click
    // elsewhere disarms it.
    if (id >= kUserPresetBase && p.x >= left + deleteLeft && p.x < left + rowWidth)
    {
        if (pendingDeleteSlot != slot)
        {
            pendingDeleteSlot = slot;
            repaint();
            return;
        }
        pendingDeleteSlot = -1;
        // The tab is read before deletion, while the record still exists.
        const auto tab = tabOf (id);
        reportSave (processor.deleteUserPreset (id));
        usage().featureUsed ("preset_deleted", kTabNames[juce::jlimit (0, 2, tab)]);
        repaint();
        return;
    }

    pendingDeleteSlot = -1;
    processor.noteEdit();
    processor.applyPreset (id);
    const auto factory = id < kUserPresetBase;
    // User presets are reported under a fixed label, not their own names.
    usage().presetLoaded (factory ? juce::String (kPresets[id].name) : juce::String ("(your own)"), factory);
    repaint();
}

bool Browser::click (Hot zone)
{
    // Returns false for zones the browser does not handle, so the caller can deal with them.
    if (zone == Hot::presetName)
        toggleBrowser();
    else if (zone == Hot::browserDone)
        closeBrowser();
    else if (zone == Hot::browserPage)
        nextPage();
    else if (zone == Hot::audition)
        toggleAudition();
    else if (zone == Hot::clipPrevious || zone == Hot::clipNext)
        stepClip (zone == Hot::clipNext ? 1 : -1);
    else if (zone == Hot::browserSearch)
        toggleSearch();
    else if (zone == Hot::mixLock)
        toggleMixLock();
    else if (zone == Hot::presetImport)
        startImport();
    else if (zone == Hot::presetExport)
        startExport();
    else
        return false;
    return true;
}

void Browser::nextPage()
{
    const auto pages = pageCount();
    if (pages <= 1)
        return;
    // Moving past the last page wraps back to the first.
    page = (page + 1) % pages;
    hoverSlot = pendingDeleteSlot = -1;
    repaint();
}

void Browser::toggleAudition()
{
    if (auditionPlaying())
    {
        processor.playAudition (-1);
        usage().featureUsed ("audition", "stop");
    }
    else
    {
        processor.playAudition (auditionClip);
        usage().featureUsed ("audition", audition::kClips[auditionClip].name);
    }
    repaint();
}

void Browser::stepClip (int direction)
{
    // The double modulo keeps the index in range going backwards: clip 0, direction −1, 4 clips
    // gives ((−1 % 4) + 4) % 4 = 3.
    auditionClip = ((auditionClip + direction) % numClips + numClips) % numClips;
    // While a clip plays, stepping switches playback to the new clip; otherwise it only selects
    // it.
    if (auditionPlaying())
        processor.playAudition (auditionClip);
    repaint();
}

void Browser::toggleSearch()
{
    searchActive = ! searchActive;
    searchText.clear();
    page = 0;
    hoverSlot = -1;
    cancelNaming();
    blinkTicks = 0;
    if (searchActive)
    {
        askForFocus (true);
        usage().featureUsed ("preset_search", {});
    }
    else
    {
        stopAskingForFocus();
    }
    repaint();
}

void Browser::toggleMixLock()
{
    const auto locked = ! processor.mixGainLocked();
    processor.uiState.setProperty ("lockMixGain", locked, nullptr);
    usage().featureUsed ("lock_mix_gain", locked ? "on" : "off");
    repaint();
}

//==============================================================================
Browser::ChooserRequest Browser::exportRequest()
{
    const auto desktop = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
    return { "Export your KNURL presets", desktop.getChildFile (exchange::defaultExportName), "*.xml",
             juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                 | juce::FileBrowserComponent::warnAboutOverwriting };
}

Browser::ChooserRequest Browser::importRequest()
{
    return { "Import KNURL presets", juce::File::getSpecialLocation (juce::File::userDesktopDirectory), "*.xml",
             juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles };
}

void Browser::openDialog (const ChooserRequest& request, std::function<void (const juce::File&)> done)
{
    // One dialog at a time: replacing the chooser closes the previous one without an answer.
    fileChooser = std::make_unique<juce::FileChooser> (request.title, request.initial, request.pattern);
    // Both directions of the answer pass through the guard, so done, which captures this, runs
    // only while the Browser still exists.
    auto answer = [guard = std::weak_ptr<Browser*> (alive), done = std::move (done)] (const juce::File& f) {
        if (guard.lock() != nullptr)
            done (f);
    };
    // When the showChooser hook is set it replaces the asynchronous launch.
    if (showChooser)
        showChooser (*fileChooser, request, std::move (answer));
    else
        fileChooser->launchAsync (request.flags, [answer] (const juce::FileChooser& fc) { answer (fc.getResult()); });
}

void Browser::startExport()
{
    openDialog (exportRequest(), [this] (const juce::File& f) { finishExport (f); });
}

void Browser::startImport()
{
    openDialog (importRequest(), [this] (const juce::File& f) { finishImport (f); });
}

void Browser::finishExport (const juce::File& chosen)
{
    // A cancelled dialog yields an empty File, which is ignored.
    if (chosen == juce::File())
        return;
    statusMessage = exchange::exportStore (processor.userPresets, chosen, [this] { return processor.saveUserPresets(); });
    usage().featureUsed ("presets_exported", {});
    repaint();
}

void Browser::finishImport (const juce::File& chosen)
{
    if (chosen == juce::File())
        return;
    // Counted against the file as it is now, not as this instance last read it.
    processor.reloadUserPresets();
    statusMessage = exchange::importInto (processor.userPresets, chosen, [this] { return processor.saveUserPresets(); });
    usage().featureUsed ("presets_imported", {});
    repaint();
}

//==============================================================================
bool Browser::startRename (int slot, juce::Point<float> p)
{
    const auto id = presetAtSlot (slot);
    // Only user presets with a known tab can be renamed.
    if (id < kUserPresetBase || tabOf (id) < 0)
        return false;
    const auto left = columnX[slot / rowsPerColumn];
    // A double-click on the star or delete strip does not rename.
    if (p.x < left + starWidth || (p.x >= left + deleteLeft && p.x < left + rowWidth))
        return false;

    renameTarget = id;
    naming = true;
    namingTab = currentTab();
    nameText = processor.presetNameFor (id);
    blinkTicks = 0;
    pendingDeleteSlot = -1;
    askForFocus (true);
    repaint();
    return true;
}

void Browser::cancelNaming()
{
    // Focus is released only if this call ended naming and no search still needs the keys.
    const auto wasNaming = naming;
    naming = false;
    renameTarget = -1;
    nameText.clear();
    // Search may still be typing into the face.
    if (wasNaming && ! searchActive)
        stopAskingForFocus();
}

void Browser::commitName()
{
    // Copied before the fields are reset, so the state clears even if the commit is refused.
    const auto target = renameTarget;
    const auto typed = nameText;
    naming = false;
    renameTarget = -1;
    nameText.clear();
    if (! searchActive)
        stopAskingForFocus();

    if (target == -1)
    {
        // The tab's suggested name goes to cleanName as the fallback for what was typed.
        const auto name = UserPresets::cleanName (typed, processor.userPresets.suggestedName ((Mode) juce::jlimit (0, 2, namingTab)));
        commitNewPreset (name);
        usage().featureUsed ("preset_saved", kTabNames[juce::jlimit (0, 2, namingTab)]);
    }
    else
    {
        // An empty fallback here lets commitRename refuse a name that cleans down to nothing.
        statusMessage = commitRename (target, UserPresets::cleanName (typed, {}));
        usage().featureUsed ("preset_renamed", {});
    }
    repaint();
}

bool Browser::commitNewPreset (const juce::String& name)
{
    const auto tab = currentTab();
    UserPreset record;
    // Only the PresetSound part of the record is assigned from the tab's parameters; name and mode
    // are set next.
    static_cast<PresetSound&> (record) = soundFromParameters (processor.parameters, tab);
    record.name = name;
    record.mode = tab;

    auto& store = processor.userPresets;

    // What other instances saved meanwhile counts: their version of a name stays, and only the
    // new record ever overwrites a stored preset.
    processor.reloadUserPresets();

    // A name already in the tab is overwritten in place. Otherwise the record is appended if the
    // tab has room, and false is returned when it does not.
    auto at = store.find (tab, name);
    if (at >= 0)
    {
        store.presets.getReference (at) = record;
    }
    else if (store.countInTab (tab) >= UserPresets::kMaxPerTab)
    {
        return false;
    }
    else
    {
        store.presets.add (record);
        at = store.presets.size() - 1;
    }
    // Points the tab at the saved record so it shows as the loaded preset.
    processor.tabPreset[tab] = kUserPresetBase + at;
    reportSave (processor.saveUserPresets());
    return true;
}

// Returns an empty string on success or when nothing changed, otherwise the message to show.
juce::String Browser::commitRename (int target, const juce::String& name)
{
    const juce::String refused ("that tab already has a sound called that");
    auto& store = processor.userPresets;
    const auto position = target - kUserPresetBase;
    if (! juce::isPositiveAndBelow (position, store.presets.size()) || name.isEmpty())
        return refused;

    const auto& preset = store.presets.getReference (position);
    if (name == preset.name)
        return {};
    if (store.find (preset.mode, name) >= 0)
        return refused;

    // Favourites are keyed by the preset, so the old key is taken before renaming and the star is
    // moved to the new key.
    const auto oldKey = UserPresets::keyForUser (preset);
    store.rename (position, name);
    if (store.favourites.contains (oldKey))
    {
        store.favourites.removeString (oldKey);
        store.favourites.addIfNotAlreadyThere (UserPresets::keyForUser (store.presets.getReference (position)));
    }
    return processor.saveUserPresets() ? juce::String() : juce::String (exchange::saveFailedMessage);
}

// A successful save clears only a save-failure message, so import or export results stay visible.
void Browser::reportSave (bool saved)
{
    if (! saved)
        statusMessage = exchange::saveFailedMessage;
    else if (statusMessage == exchange::saveFailedMessage)
        statusMessage.clear();
}

//==============================================================================
bool Browser::hover (juce::Point<float> p)
{
    // Returns true only when some hover target changed, so the caller can skip the repaint.
    const auto slot = slotAt (p), row = categoryRowAt (p), chip = tagChipAt (p);
    if (slot == hoverSlot && row == hoverCategoryRow && chip == hoverChip)
        return false;
    hoverSlot = slot;
    hoverCategoryRow = row;
    hoverChip = chip;
    return true;
}

bool Browser::release (juce::Point<float> down, juce::Point<float> up)
{
    if (! browserOpen)
        return false;
    // Press and release must land on the same target, tried in order: category rows, chips, then
    // preset slots.
    if (const auto row = categoryRowAt (up); row >= 0 && row == categoryRowAt (down))
    {
        selectCategory (row);
        return true;
    }
    if (const auto chip = tagChipAt (up); chip >= 0 && chip == tagChipAt (down))
    {
        clickChip (chip);
        return true;
    }
    if (const auto slot = slotAt (up); slot >= 0 && slot == slotAt (down))
    {
        clickBrowser (slot, up);
        return true;
    }
    if (naming)
    {
        cancelNaming();
        repaint();
    }
    return false;
}

void Browser::doubleClick (juce::Point<float> p)
{
    if (covers (p))
        if (const auto slot = slotAt (p); slot >= 0)
            startRename (slot, p);
}

bool Browser::keyPressed (const juce::KeyPress& key)
{
    // A search left open while the screen is closed must not swallow the editor's keys.
    if (! browserOpen || (! naming && ! searchActive))
        return false;

    const auto plain = ! key.getModifiers().isAnyModifierKeyDown();
    const auto code = key.getKeyCode();
    // The same editing rules apply to whichever text is active, with naming taking precedence over
    // search.
    auto& text = naming ? nameText : searchText;

    if (plain && code == juce::KeyPress::escapeKey)
    {
        if (naming)
        {
            cancelNaming();
        }
        else
        {
            stopSearch();
            page = 0;
            hoverSlot = -1;
            blinkTicks = 0;
        }
    }
    else if (plain && code == juce::KeyPress::backspaceKey)
    {
        // Backspace on empty text leaves it empty. It resets the caret blink while naming, or
        // returns to page 0 while searching, since the list changes.
        text = text.dropLastCharacters (1);
        (naming ? blinkTicks : page) = 0;
    }
    else if (plain && code == juce::KeyPress::returnKey)
    {
        // Return is consumed during search but does nothing.
        if (naming)
            commitName();
    }
    else if (const auto c = key.getTextCharacter(); c >= 0x20 && c != 0x7f)
    {
        // Control characters (DEL among them) are swallowed, not typed.
        if (text.length() < maxTextLength)
            text += juce::String::charToString (c);
        (naming ? blinkTicks : page) = 0;
    }
    repaint();
    // Every key, modified ones included, is consumed while text entry is active.
    return true;
}

bool Browser::tick()
{
    // The blink counter advances only while the screen is open and textEntryActive() holds; true
    // tells the caller to repaint.
    if (! browserOpen || ! textEntryActive())
        return false;
    ++blinkTicks;
    return true;
}

//==============================================================================
juce::String Browser::listTitle() const
{
    if (searchActive)
        return "FOUND";
    if (category == yours)
        return "YOURS";
    if (category == favouritesRow)
        return "FAVOURITES";
    return kCategoryNames[juce::jlimit (0, kNumCategories - 1, category)];
}

juce::String Browser::hintText() const
{
    const juce::String dot = juce::String::fromUTF8 (" \xc2\xb7 ");
    const auto& store = processor.userPresets;

    // Priority: the search text, then the status message, then the hovered row, then a summary of
    // the category.
    if (searchActive)
        return "find: " + searchText;
    if (statusMessage.isNotEmpty())
        return statusMessage;

    const auto hovered = hoverSlot >= 0 ? presetAtSlot (hoverSlot) : nothing;
    if (hovered == saveSlot)
        return "Save what you are hearing, on the " + juce::String (kTabNames[currentTab()]) + " tab";
    if (hovered >= kUserPresetBase)
        return "Your own sound" + dot + "double-click to rename";
    if (hovered >= 0)
        return kPresets[hovered].description;

    if (category == yours)
        return store.presets.isEmpty() ? "nothing saved yet" + dot + "set the knobs, then SAVE THIS SOUND"
                                       : juce::String (store.presets.size()) + " saved" + dot + "click to load";
    const auto n = visiblePresets().size();
    if (category == favouritesRow)
        return n == 0 ? "no stars yet" + dot + "click the star beside any preset" : juce::String (n) + " starred";

    auto hint = juce::String (n) + " in " + juce::String (kCategoryNames[juce::jlimit (0, kNumCategories - 1, category)]).toLowerCase();
    // Only the lowest set tag is named; clickChip never sets more than one.
    if (tagFilter != 0)
        for (int i = 0; i < kNumTags; ++i)
            if ((tagFilter & (1u << i)) != 0)
                return hint + dot + kTagNames[i];
    return hint;
}
} // namespace knurl::ui
