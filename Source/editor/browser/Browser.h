#pragma once

#include "editor/panel/Layout.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>

class KnurlProcessor;

namespace knurl::ui
{
/**
    The preset screen that covers the panel below the header while it is open: factory presets
    by category and tag, the user's own presets, the starred ones and a text search; loading,
    starring, deleting, saving, renaming, auditioning, import and export.

    It has no component of its own: it draws itself on the Face (paintBrowser), and the Face
    hands it the pointer over the band it covers (covers, zoneAt, hover, release, doubleClick),
    the clicks on its zones, the keys and the ticks. Everything here runs on the message
    thread; the coordinates are design units of the 560 × 475 canvas.
*/
class Browser
{
public:
    /** Preset ids besides 0 … 99 (factory) and 1000 + j (user preset j). */
    static constexpr int saveSlot = -2, nothing = -1;
    static constexpr int yours = 12, favouritesRow = 13, numCategoryRows = 14;
    static constexpr int slotsPerPage = 28, rowsPerColumn = 14, maxTextLength = 24;
    static constexpr int numClips = 40;
    static constexpr float columnX[2] = { 168.0f, 364.0f };
    static constexpr float listTop = 106.0f, rowPitch = 20.0f, rowWidth = 188.0f, rowHeight = 19.0f;
    /** Within a row, the star takes the left end and the delete cross the right end. */
    static constexpr float starWidth = 16.0f, deleteLeft = 166.0f;

    /** What a file dialog is opened with. */
    struct ChooserRequest
    {
        juce::String title;
        juce::File initial;
        juce::String pattern;
        int flags = 0;
    };

    /** The face is repainted, given keyboard focus and asked for it through this component. */
    Browser (KnurlProcessor&, juce::Component& face);
    ~Browser();

    // State. Read by the painter and the Face; changed only by the operations below.
    bool browserOpen = false;
    int category = 0;            // 0 … 11 factory category, 12 YOURS, 13 FAVOURITES
    std::uint32_t tagFilter = 0; // one bit of the tag list, or 0 for every tag
    int page = 0;
    int hoverSlot = -1, hoverCategoryRow = -1, hoverChip = -1;
    int auditionClip = 20;
    bool searchActive = false;
    juce::String searchText;
    juce::String statusMessage; // the last result: a refused rename, a failed save, an import, an export
    int pendingDeleteSlot = -1; // the slot whose cross was clicked once
    bool naming = false;
    juce::String nameText;
    int namingTab = 2;
    int renameTarget = -1; // the user preset being renamed; -1 while naming a new one
    int blinkTicks = 0;    // caret blink counter
    std::unique_ptr<juce::FileChooser> fileChooser;

    /** Opens a dialog and calls done with the chosen file (an empty File when cancelled). By
        default the platform's dialog, asynchronously; tests answer in its place. */
    std::function<void (juce::FileChooser&, const ChooserRequest&, std::function<void (const juce::File&)> done)> showChooser;

    // Queries.

    /** The ids of the current list, in display order. */
    juce::Array<int> visiblePresets() const;
    int pageCount() const;
    /** The id at slot 0 … 27 of the current page: a preset, the save slot (-2) or nothing (-1). */
    int presetAtSlot (int slot) const;
    /** The favourite key of a preset; empty for a user position past the end of the store. */
    juce::String keyFor (int id) const;
    juce::Rectangle<float> tagChip (int i) const;
    int tagChipAt (juce::Point<float>) const;
    int categoryRowAt (juce::Point<float>) const;
    static juce::Rectangle<float> categoryRowBounds (int row);
    /** The list slot 0 … 27 whose row holds the point, or -1. */
    int slotAt (juce::Point<float>) const;
    static juce::Rectangle<float> slotBounds (int slot);
    /** Whether the screen is open and covers the point: then only its own zones and targets answer. */
    bool covers (juce::Point<float>) const;
    /** The zone of the preset screen's strip and list header under the point, or none; only
        meaningful where the screen covers the panel. */
    Hot zoneAt (juce::Point<float>) const;

    int currentTab() const;
    /** The tab a preset belongs to, or -1 for an id that names none. */
    int tabOf (int id) const;
    bool isStarred (int id) const;
    bool auditionPlaying() const;
    bool textEntryActive() const { return searchActive || naming; }
    bool caretVisible() const { return (blinkTicks / 15) % 2 == 0; }
    /** What the strip's hint line says. */
    juce::String hintText() const;
    /** The list header's title: "FOUND", "YOURS", "FAVOURITES" or the category's name. */
    juce::String listTitle() const;

    // Commands; each ends by repainting the face.

    void toggleBrowser();
    void closeBrowser();
    void selectCategory (int row);
    void setTagFilter (std::uint32_t mask);
    /** A completed click on tag chip i: one tag at a time, a second click clears it. */
    void clickChip (int i);
    void clickBrowser (int slot, juce::Point<float>);
    /** The command of one of the screen's zones (its strip, its list header, and the preset
        name that opens it); false for any other zone. */
    bool click (Hot);
    void nextPage();
    void toggleAudition();
    void stepClip (int direction);
    void toggleSearch();
    void toggleMixLock();
    void startExport();
    void startImport();
    /** What the dialogs do with the chosen file; an empty File is a cancelled dialog. */
    void finishExport (const juce::File& chosen);
    void finishImport (const juce::File& chosen);

    // Name entry.

    /** Starts renaming the user preset at slot when the point lies outside its star and
        delete zones; false when it does not. */
    bool startRename (int slot, juce::Point<float>);
    void commitName();
    void cancelNaming();

    // Routed from the Face's handlers.

    /** Follows the pointer; true when a hover field changed (the Face then repaints). */
    bool hover (juce::Point<float>);
    /** Whether a slot, a category row or a tag chip is under the pointer. */
    bool overTarget() const { return hoverSlot >= 0 || hoverCategoryRow >= 0 || hoverChip >= 0; }
    /** A release that hit no hot zone, with the pointer where it was pressed: a category row,
        a tag chip or a list slot under both points. False when it hit none of them; any name
        entry then ends. */
    bool release (juce::Point<float> down, juce::Point<float> up);
    /** A double-click: starts a rename over a user preset. */
    void doubleClick (juce::Point<float>);
    /** The keys of search and name entry: false, and nothing done, while neither is active. */
    bool keyPressed (const juce::KeyPress&);
    /** Every 33 ms: advances the caret blink while text is being typed; true when the band
        down to y 426 needs repainting for it. */
    bool tick();

    static ChooserRequest exportRequest();
    static ChooserRequest importRequest();

    /** Draws the screen over the band it covers; hot is the Face's zone under the pointer. */
    void paintBrowser (juce::Graphics&, Hot hot) const;

private:
    void repaint();
    void askForFocus (bool take);
    void stopAskingForFocus();
    void stopSearch();
    void openDialog (const ChooserRequest&, std::function<void (const juce::File&)> done);
    bool commitNewPreset (const juce::String& name);
    /** Renames and saves; the status text of the outcome, empty for success. */
    juce::String commitRename (int target, const juce::String& name);
    /** A failed write of the user presets shows in the hint line until a later write succeeds
        or another result replaces it. */
    void reportSave (bool saved);

    // Painting, one part of the screen each (BrowserPaint.cpp).
    void paintStrip (juce::Graphics&, Hot hot) const;
    void paintCategories (juce::Graphics&) const;
    void paintListHeader (juce::Graphics&, Hot hot) const;
    void paintRows (juce::Graphics&) const;
    void paintSaveSlot (juce::Graphics&, int slot, juce::Rectangle<float> row) const;
    void paintPresetRow (juce::Graphics&, int slot, int id, juce::Rectangle<float> row) const;
    void paintChips (juce::Graphics&) const;

    KnurlProcessor& processor;
    juce::Component& face;
    /** Guards the dialogs' callbacks: a chooser answered after the browser is gone does nothing. */
    std::shared_ptr<Browser*> alive;

    JUCE_DECLARE_NON_COPYABLE (Browser)
};
} // namespace knurl::ui
