// Writes the seed corpora: states saved by real processors and preset files written by the
// store, plus the test fixtures (the XML states wrapped as host blobs).
//   knurl_fuzz_seeds <tests/fixtures folder> <fuzz/corpus folder>

#include "FuzzSupport.h"

#include "processor/PluginProcessor.h"

#include <iostream>

namespace
{
void set (KnurlProcessor& p, const char* id, float value)
{
    auto* parameter = p.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

void save (KnurlProcessor& p, const juce::File& file)
{
    juce::MemoryBlock blob;
    p.getStateInformation (blob);
    KNURL_FUZZ_CHECK (file.replaceWithData (blob.getData(), blob.getSize()), file.getFullPathName().toStdString());
}

knurl::UserPreset named (int factoryIndex, const juce::String& name)
{
    auto preset = knurl::UserPreset::from (knurl::kPresets[factoryIndex]);
    preset.name = name;
    return preset;
}

// Run with HOME already pointing at a temporary folder, since it writes the real store file. That
// store is written before any processor is built, so each processor below finds these three user
// presets, and the file is deleted once the states are saved.
void writeStates (const juce::File& fixtures, const juce::File& out)
{
    // A store with a user preset on every tab, for the states that name one.
    juce::Array<knurl::UserPreset> mine { named (3, "Tight Kick"), named (25, "Fat Snare"), named (80, "Glue") };
    // Gives Fat Snare an attack of -37.5, inside the -100 to 100 range presetsProblem checks, and
    // soft clip on, so its values differ from factory preset 25.
    mine.getReference (1).attack = -37.5f;
    mine.getReference (1).softClip = true;
    // The favourite key names the store's second preset, "U:1:Fat Snare".
    KNURL_FUZZ_CHECK (knurl::UserPresets::writeFile (knurl::UserPresets::file(), mine, { "U:1:Fat Snare" }), "");

    {
        KnurlProcessor p;
        save (p, out.getChildFile ("new-instance.bin"));
    }
    {
        KnurlProcessor p;
        p.applyPreset (0);
        set (p, "kickAttack", 72.5f);
        set (p, "kickMojo", 12.0f);
        set (p, "gain", -3.4f);
        set (p, "detectLow", 47.0f);
        set (p, "attackTime", 31.0f);
        p.uiState.setProperty ("zoom", 1.5, nullptr);
        p.uiState.setProperty ("lockMixGain", true, nullptr);
        save (p, out.getChildFile ("kick-edited-zoomed.bin"));
    }
    {
        KnurlProcessor p;
        p.applyPreset (33);
        set (p, "stereo", 3.0f);
        set (p, "sidechain", 1.0f);
        set (p, "bypass", 1.0f);
        set (p, "mix", 64.0f);
        set (p, "detectHigh", 4321.0f);
        p.uiState.setProperty ("zoom", 0.75, nullptr);
        save (p, out.getChildFile ("snare-dual-keyed-bypassed.bin"));
    }
    {
        KnurlProcessor p;
        // User presets are indexed from kUserPresetBase in store order: +0 Tight Kick, +1 Fat
        // Snare, +2 Glue. Each keeps its factory source's tab, so these three calls put a user
        // preset on every tab.
        p.applyPreset (knurl::kUserPresetBase + 1);
        p.applyPreset (knurl::kUserPresetBase + 2);
        p.applyPreset (knurl::kUserPresetBase + 0);
        save (p, out.getChildFile ("user-preset-on-every-tab.bin"));
    }
    {
        KnurlProcessor p;
        p.applyPreset (91);
        set (p, "algorithm", 0.0f);
        set (p, "autoGain", 1.0f);
        set (p, "presence", 1.0f);
        set (p, "softClip", 0.0f);
        set (p, "sustainTime", 400.0f);
        save (p, out.getChildFile ("bus-classic-autogain.bin"));
    }
    knurl::UserPresets::file().deleteFile();

    // The fixtures: the older format and a hand-written state, as a host would hand them over.
    for (const auto& name : { "older-format", "user-preset-on-snare" })
    {
        // copyXmlToBinary wraps each XML fixture in the same 8-byte header and trailing text
        // layout that getStateInformation writes, so the seed reaches setStateInformation as a
        // host would pass it.
        const auto xml = juce::parseXML (fixtures.getChildFile ("state").getChildFile (juce::String (name) + ".xml"));
        KNURL_FUZZ_CHECK (xml != nullptr, name);
        juce::MemoryBlock blob;
        juce::AudioProcessor::copyXmlToBinary (*xml, blob);
        KNURL_FUZZ_CHECK (out.getChildFile (juce::String (name) + ".bin").replaceWithData (blob.getData(), blob.getSize()), name);
    }
    // This fixture is already a binary blob, so it is copied unchanged.
    KNURL_FUZZ_CHECK (fixtures.getChildFile ("state/session-v1.bin").copyFileTo (out.getChildFile ("session-v1.bin")), "");
}

void writePresetFiles (const juce::File& fixtures, const juce::File& out)
{
    // A failed write aborts the run, with the file name as the detail.
    const auto write = [&] (const char* name, const juce::Array<knurl::UserPreset>& presets, const juce::StringArray& favourites) { KNURL_FUZZ_CHECK (knurl::UserPresets::writeFile (out.getChildFile (name), presets, favourites), name); };

    write ("empty-store.xml", {}, {});
    write ("one-per-tab.xml", { named (3, "Tight Kick"), named (25, "Fat Snare"), named (80, "Glue") },
           { "F:Kick Punch", "U:1:Fat Snare", "U:2:Glue" });

    // Names with non-ASCII UTF-8 and characters that XML must escape, which writeReadProblem
    // requires to come back unchanged.
    juce::Array<knurl::UserPreset> odd { named (7, juce::String::fromUTF8 ("Caf\xc3\xa9 B\xc3\xbc"
                                                                           "hne")),
                                         named (22, juce::String::fromUTF8 ("\xe5\xa4\xaa\xe9\xbc\x93 \xf0\x9f\xa5\x81")),
                                         named (60, "a & <b> \"c\" 'd'") };
    // Values at or near their range ends: gain -11.9 against -12, attackTime exactly 25,
    // sustainTime 399.99 just under 400, and mix exactly 0.
    odd.getReference (0).gain = -11.9f;
    odd.getReference (0).detectLow = 1234.5f;
    odd.getReference (1).attackTime = 25.0f;
    odd.getReference (1).sustainTime = 399.99f;
    odd.getReference (2).mix = 0.0f;
    write ("unusual-names.xml", odd, { "U:2:a & <b> \"c\" 'd'", "F:Room Glue" });

    // Sixteen presets built from factory presets 60 to 75, matching kMaxPerTab, the cap on one
    // tab.
    juce::Array<knurl::UserPreset> fullBus;
    for (int i = 0; i < 16; ++i)
        fullBus.add (named (60 + i, "Bus " + juce::String (i + 1)));
    write ("sixteen-bus.xml", fullBus, {});

    // Copied unchanged, including files that are not valid stores, so the fuzzer also starts from
    // rejected input.
    for (const auto& name : { "defaults-and-clamps.xml", "not-xml.xml", "other-root.xml", "twenty-bus.xml" })
        KNURL_FUZZ_CHECK (fixtures.getChildFile ("user-presets").getChildFile (name).copyFileTo (out.getChildFile (name)), name);
}
} // namespace

int main (int argc, char** argv)
{
    // Without exactly two folder arguments, prints the usage line and exits with 2.
    if (argc != 3)
    {
        std::cerr << "usage: knurl_fuzz_seeds <tests/fixtures folder> <fuzz/corpus folder>\n";
        return 2;
    }
    // Must come before the JUCE initialiser, so the store file this program writes lands in the
    // throw-away HOME.
    knurl::fuzz::useTemporaryHome();
    juce::ScopedJuceInitialiser_GUI juce;
    // Relative arguments are resolved against the current working directory.
    const juce::File fixtures (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const juce::File corpus (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));
    // Both corpus subfolders are created before anything is written into them.
    for (const auto* folder : { "state", "user-presets" })
        KNURL_FUZZ_CHECK (corpus.getChildFile (folder).createDirectory(), folder);
    writeStates (fixtures, corpus.getChildFile ("state"));
    writePresetFiles (fixtures, corpus.getChildFile ("user-presets"));
    return 0;
}
