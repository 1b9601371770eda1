// The main panel's commands: what a completed click on each zone does, and its usage report.
#include "editor/panel/Face.h"

#include "processor/PluginProcessor.h"

#include <kit/telemetry/Service.h>

#include <algorithm>
#include <vector>

namespace knurl::ui
{
namespace
{
    kw::kit::telemetry::Service& usage() { return kw::kit::telemetry::Service::shared(); }

    const char* onOff (bool on) { return on ? "on" : "off"; }
} // namespace

void Face::click (Hot h)
{
    static const char* const kNames[4] = { "stereo", "mid", "side", "dual" };

    switch (h)
    {
        case Hot::bypassDot:
        case Hot::bypass: toggleSwitch (*bypass, "bypass"); break;
        case Hot::air: toggleSwitch (*presence, "air"); break;
        case Hot::softClip: toggleSwitch (*softClip, "soft_clip"); break;
        case Hot::autoGain: toggleSwitch (*autoGain, "auto_gain"); break;
        case Hot::sidechain: toggleSwitch (*sidechain, "sidechain"); break;

        case Hot::presetPrev: stepPreset (-1); break;
        case Hot::presetNext: stepPreset (+1); break;

        case Hot::makerMark:
            if (onAbout)
                onAbout();
            break;

        case Hot::tabKick:
        case Hot::tabSnare:
        case Hot::tabBus:
        {
            // Also on the tab already shown: the report counts visits, not changes.
            const auto i = (int) h - (int) Hot::tabKick;
            mode->set ((float) i);
            usage().impl().crumb (juce::String ("tab:") + kTabNames[i]);
            usage().impl().capture ("tab_opened", { { "tab", kTabNames[i] } });
            break;
        }

        case Hot::classic:
        case Hot::natural:
        case Hot::smooth:
        {
            const auto i = (int) h - (int) Hot::classic;
            algorithm->set ((float) i);
            usage().featureUsed ("algorithm", kModeNames[i]);
            break;
        }

        case Hot::stereoMode:
        {
            const auto next = (knurl::choiceIndex (stereo->value(), 4) + 1) % 4;
            stereo->set ((float) next);
            usage().featureUsed ("stereo_mode", kNames[next]);
            break;
        }

        case Hot::listen:
        {
            // Not a parameter: no undo step, not saved with the session.
            const auto on = ! processor.listen.load();
            processor.listen = on;
            usage().featureUsed ("listen", onOff (on));
            break;
        }

        case Hot::abCompare: compareAB(); break;

        // The preset name opens and closes the preset screen; the rest are its own.
        case Hot::presetName:
        case Hot::browserDone:
        case Hot::browserPage:
        case Hot::audition:
        case Hot::clipPrevious:
        case Hot::clipNext:
        case Hot::browserSearch:
        case Hot::mixLock:
        case Hot::presetImport:
        case Hot::presetExport: browser.click (h); break;

        // The knobs, gain, mix, detection edges and times are dragged, not clicked.
        case Hot::none:
        case Hot::attack:
        case Hot::sustain:
        case Hot::mojo:
        case Hot::gain:
        case Hot::mix:
        case Hot::detectLow:
        case Hot::detectHigh:
        case Hot::attackTime:
        case Hot::sustainTime: break;
    }

    repaint();
}

void Face::toggleSwitch (kw::kit::Bound& binding, const char* feature)
{
    const auto on = ! (binding.value() > 0.5f);
    binding.set (on ? 1.0f : 0.0f);
    usage().featureUsed (feature, onOff (on));
}

void Face::stepPreset (int direction)
{
    processor.noteEdit(); // the preset change becomes one undo step

    const auto tab = currentTab();
    const auto current = processor.tabPreset[tab];
    // A user preset steps through its tab's own category.
    const auto category = current >= knurl::kUserPresetBase
                              ? knurl::kTabCategory[tab]
                              : knurl::categoryOf (knurl::kPresets[juce::jlimit (0, knurl::kNumPresets - 1, current)]);

    // The current preset's category, then the tab's own presets. Only presets of this tab:
    // a few categories hold sounds of two tabs, and stepping must never switch the tab.
    std::vector<int> list;
    for (int i = 0; i < knurl::kNumPresets; ++i)
        if (knurl::categoryOf (knurl::kPresets[i]) == category && knurl::kPresets[i].mode == tab)
            list.push_back (i);
    const auto& own = processor.userPresets.presets;
    for (int j = 0; j < own.size(); ++j)
        if (own.getReference (j).mode == tab)
            list.push_back (knurl::kUserPresetBase + j);

    if (list.empty())
        return;

    const auto n = (int) list.size();
    const auto found = std::find (list.begin(), list.end(), current);
    auto position = found != list.end() ? (int) (found - list.begin()) + direction : (direction < 0 ? -1 : 0);
    position = ((position % n) + n) % n;

    const auto index = list[(size_t) position];
    processor.applyPreset (index);

    const auto factory = index < knurl::kUserPresetBase;
    usage().presetLoaded (factory ? processor.presetNameFor (processor.tabPreset[tab]) : juce::String ("(your own)"), factory);
}

void Face::compareAB()
{
    processor.noteEdit();

    const auto slot = processor.abIndex == 1 ? 1 : 0;
    processor.abStates[slot] = processor.stateTree (false);
    processor.abIndex = 1 - slot;

    // The first switch to B finds it empty: B starts as a copy of A's sound.
    if (const auto& stored = processor.abStates[processor.abIndex]; stored.isValid())
        processor.applyTree (stored, false);

    usage().featureUsed ("ab", processor.abIndex == 0 ? "a" : "b");
}
} // namespace knurl::ui
