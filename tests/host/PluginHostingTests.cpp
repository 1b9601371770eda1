// Loads the built VST3 and LV2 through JUCE's own plug-in hosting, as a DAW would.
#include "support/TestSignals.h"

#include "presets/FactoryPresets.h"
#include "processor/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
enum class Format
{
    vst3,
    lv2
};

/** Loads the plug-in from its bundle: the built one unless another is given. */
std::unique_ptr<juce::AudioPluginInstance> load (Format format, double rate, int block, juce::File bundle = {})
{
    juce::OwnedArray<juce::PluginDescription> found;
    std::unique_ptr<juce::AudioPluginFormat> host;
    if (format == Format::vst3)
    {
        host = std::make_unique<juce::VST3PluginFormat>();
        host->findAllTypesForFile (found, bundle == juce::File() ? KNURL_VST3_PATH : bundle.getFullPathName());
    }
    else
    {
        host = std::make_unique<juce::LV2PluginFormat>();
        // Scanning the bundle's folder makes it known; the search also lists every
        // LV2 plug-in installed on the machine, so take ours by its URI.
        if (bundle == juce::File())
            bundle = juce::File (KNURL_LV2_PATH);
        host->searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), false, false);
        host->findAllTypesForFile (found, KNURL_LV2_URI);
    }
    if (found.isEmpty())
        return nullptr;

    juce::String error;
    auto instance = host->createInstanceFromDescription (*found[0], rate, block, error);
    EXPECT_TRUE (error.isEmpty()) << error;
    // LV2 hosts keep the first bundle they find for a URI, and JUCE's also reads the user's
    // and the system's folders: the code running must be the asked-for bundle's, not an installed copy.
    if (format == Format::lv2 && instance != nullptr)
    {
        EXPECT_TRUE (juce::File ("/proc/self/maps").loadFileAsString().contains (bundle.getChildFile ("libKNURL.so").getFullPathName()))
            << "not loaded from " << bundle.getFullPathName();
    }
    return instance;
}

const char* formatName (Format f) { return f == Format::vst3 ? "VST3" : "LV2"; }

/** Prepares and runs one silent block, then lets the host side handle what the
    plug-in announced (a latency change arrives as a message). */
void prepareLikeAHost (juce::AudioPluginInstance& plugin, double rate, int block)
{
    // Connect the sidechain too: JUCE 7.0.5's LV2 wrapper reads every declared
    // input port without checking for an unconnected (null) optional one.
    plugin.enableAllBuses();
    plugin.prepareToPlay (rate, block);
    juce::AudioBuffer<float> buffer (std::max (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()), block);
    buffer.clear();
    juce::MidiBuffer midi;
    // A few blocks: an LV2 host delivers queued parameter changes as events, as many as fit per block.
    for (int i = 0; i < 4; ++i)
        plugin.processBlock (buffer, midi);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
}

const char* const kIds[] = { "bypass", "mode", "algorithm", "kickAttack", "kickSustain", "kickMojo", "snareAttack",
                             "snareSustain", "snareMojo", "busAttack", "busSustain", "busMojo", "gain", "presence",
                             "softClip", "mix", "autoGain", "detectLow", "detectHigh", "attackTime", "sustainTime",
                             "sidechain", "stereo" };
const char* const kNames[] = { "Bypass", "Mode", "Algorithm", "Kick Attack", "Kick Sustain", "Kick Mojo (Tightness)",
                               "Snare Attack", "Snare Sustain", "Snare Mojo (Body)", "Bus Attack", "Bus Sustain",
                               "Bus Mojo (Presence)", "Gain", "Air", "Soft Clip", "Mix", "Auto Gain", "Detect Low",
                               "Detect High", "Attack Time", "Sustain Time", "External Key", "Stereo Mode" };
const char* const kDefaultTexts[] = { "Off", "Bus", "Natural", "+55", "-8", "55", "+52", "-7", "52", "+34", "-14", "52",
                                      "0.0 dB", "Off", "On", "100 %", "Off", "20 Hz", "20.0 kHz", "100 %", "100 %",
                                      "Off", "Stereo" };

/** The hosted parameter at a position of the plug-in's own list: VST3 keeps the
    order, LV2 is found by its property ID. */
juce::AudioProcessorParameter* hostedParameter (juce::AudioPluginInstance& plugin, Format format, int position)
{
    const auto& params = plugin.getParameters();
    if (format == Format::vst3)
        return params[position];
    for (auto* p : params)
        if (auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (p);
            withId != nullptr && withId->getParameterID().fromLastOccurrenceOf (":", false, false) == kIds[position])
            return p;
    return nullptr;
}

class Hosted : public testing::TestWithParam<Format>
{
};
} // namespace

TEST_P (Hosted, ShowsItsNameAndParameters)
{
    auto plugin = load (GetParam(), 48000.0, 512);
    ASSERT_NE (plugin, nullptr) << formatName (GetParam());
    EXPECT_EQ (plugin->getName(), "KNURL");

    const auto& params = plugin->getParameters();
    juce::StringArray names;
    for (auto* p : params)
        names.add (p->getName (1024));

    if (GetParam() == Format::vst3)
    {
        // VST3 keeps the plug-in's order.
        ASSERT_EQ (params.size(), 23) << names.joinIntoString (", ");
        for (int i = 0; i < 23; ++i)
        {
            EXPECT_EQ (names[i], kNames[i]) << i;
            EXPECT_EQ (params[i]->getText (params[i]->getDefaultValue(), 1024), kDefaultTexts[i]) << kNames[i];
        }
        return;
    }

    // LV2 parameters are an unordered set of properties (JUCE's host lists them by
    // URI, plus a host-side bypass of its own) and LV2 has no value-to-text call,
    // so the host formats numbers itself: check each by ID, name and default value.
    KnurlProcessor reference;
    ASSERT_GE (params.size(), 23) << names.joinIntoString (", ");
    for (int i = 0; i < 23; ++i)
    {
        auto* hosted = hostedParameter (*plugin, Format::lv2, i);
        ASSERT_NE (hosted, nullptr) << kIds[i] << " in " << names.joinIntoString (", ");
        EXPECT_EQ (hosted->getName (1024), kNames[i]);
        // LV2 normalises linearly, so only the linear ranges share the plug-in's normalised default.
        if (i < 17 || i > 20)
        {
            EXPECT_NEAR (hosted->getDefaultValue(), reference.getParameters()[i]->getDefaultValue(), 1e-6f) << kNames[i];
        }
    }
}

TEST_P (Hosted, ReportsTheProductVersion)
{
    if (GetParam() == Format::vst3)
    {
        auto plugin = load (GetParam(), 48000.0, 512);
        ASSERT_NE (plugin, nullptr);
        EXPECT_EQ (plugin->getPluginDescription().version, KNURL_PROJECT_VERSION);
        return;
    }
    // JUCE's LV2 host reads no version; LV2 hosts take it from the bundle's description.
    const auto description = juce::File (KNURL_LV2_PATH).getChildFile ("dsp.ttl").loadFileAsString();
    EXPECT_TRUE (description.contains ("doap:revision \"" KNURL_PROJECT_VERSION "\""));
    EXPECT_TRUE (description.contains ("lv2:minorVersion " + juce::String (KNURL_VERSION_MINOR) + " ;"));
    EXPECT_TRUE (description.contains ("lv2:microVersion " + juce::String (KNURL_VERSION_PATCH) + " ;"));
}

TEST_P (Hosted, ReportsOneMillisecondOfLatency)
{
    for (const auto& [rate, latency] : { std::pair { 48000.0, 48 }, std::pair { 44100.0, 44 } })
    {
        auto plugin = load (GetParam(), rate, 512);
        ASSERT_NE (plugin, nullptr);
        prepareLikeAHost (*plugin, rate, 512);
        EXPECT_EQ (plugin->getLatencySamples(), latency) << formatName (GetParam()) << " at " << rate;
        plugin->releaseResources();
    }
}

TEST_P (Hosted, AcceptsMonoAndStereoWithAndWithoutSidechain)
{
    auto plugin = load (GetParam(), 48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    ASSERT_EQ (plugin->getBusCount (true), 2);
    const auto mono = juce::AudioChannelSet::mono(), stereo = juce::AudioChannelSet::stereo();
    // An LV2 bundle declares one fixed set of ports (stereo in and out, a stereo
    // sidechain), so only VST3 hosts can choose the other layouts.
    const auto mains = GetParam() == Format::vst3 ? std::vector { stereo, mono } : std::vector { stereo };
    const auto keys = GetParam() == Format::vst3 ? std::vector { juce::AudioChannelSet::disabled(), stereo, mono }
                                                 : std::vector { juce::AudioChannelSet::disabled(), stereo };
    for (const auto& main : mains)
        for (const auto& key : keys)
        {
            auto layout = plugin->getBusesLayout();
            layout.getChannelSet (true, 0) = main;
            layout.getChannelSet (false, 0) = main;
            layout.getChannelSet (true, 1) = key;
            const auto what = main.getDescription() + " + key " + key.getDescription();
            ASSERT_TRUE (plugin->setBusesLayout (layout)) << formatName (GetParam()) << ": " << what;
            EXPECT_EQ (plugin->getMainBusNumOutputChannels(), main.size()) << what;
            EXPECT_EQ (plugin->getChannelCountOfBus (true, 1), key.size()) << what;
        }
    if (GetParam() == Format::vst3)
    {
        auto layout = plugin->getBusesLayout();
        layout.getChannelSet (true, 0) = stereo;
        layout.getChannelSet (false, 0) = mono;
        EXPECT_FALSE (plugin->setBusesLayout (layout)) << "stereo in, mono out";
    }
}

/** Runs a stereo signal through in 512-sample blocks (the sidechain silent), as a host plays it. */
juce::AudioBuffer<float> playThrough (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& input)
{
    juce::AudioBuffer<float> output (2, input.getNumSamples());
    juce::MidiBuffer midi;
    const int channels = std::max (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
    for (int start = 0; start < input.getNumSamples(); start += 512)
    {
        juce::AudioBuffer<float> block (channels, 512);
        block.clear();
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, input, ch, start, 512);
        plugin.processBlock (block, midi);
        for (int ch = 0; ch < 2; ++ch)
            output.copyFrom (ch, start, block, ch, 0, 512);
    }
    return output;
}

/** The largest difference between the output and the input 48 samples (1 ms) earlier, from a
    point on: LV2 delivers parameter values with the first block, and switches glide over
    10 to 15 ms, so the comparison starts after that. */
float differenceFromDelayedInput (const juce::AudioBuffer<float>& output, const juce::AudioBuffer<float>& input, int from = 2048)
{
    const int count = input.getNumSamples() - from;
    juce::AudioBuffer<float> laterOut (2, count), laterIn (2, count);
    for (int ch = 0; ch < 2; ++ch)
    {
        laterOut.copyFrom (ch, 0, output, ch, from, count);
        laterIn.copyFrom (ch, 0, input, ch, from - 48, count);
    }
    return testsignals::maxDifference (laterOut, laterIn);
}

/** Counts the parameter changes a hosted plug-in reports to its host. */
struct ChangeCounter : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { names.add (juce::String (index)); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    juce::StringArray names;
};

TEST_P (Hosted, PassesAudioAlignedByItsLatency)
{
    auto plugin = load (GetParam(), 48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    hostedParameter (*plugin, GetParam(), 15)->setValue (0.0f); // Mix 0
    hostedParameter (*plugin, GetParam(), 14)->setValue (0.0f); // Soft Clip off
    hostedParameter (*plugin, GetParam(), 16)->setValue (0.0f); // Auto Gain off
    prepareLikeAHost (*plugin, 48000.0, 512);

    const auto input = testsignals::drumHits (2, 512 * 40, 48000.0);
    const auto output = playThrough (*plugin, input);
    plugin->releaseResources();
    EXPECT_LT (differenceFromDelayedInput (output, input), 1e-6f) << formatName (GetParam());
    EXPECT_GT (testsignals::rms (output, 0, 0, output.getNumSamples()), 0.01);
}

TEST_P (Hosted, BypassedByTheHostPassesTheDrySignalAligned)
{
    // VST3 hosts switch the "bypass" parameter; LV2 hosts the bundle's enable port, which
    // reaches KNURL as processBlockBypassed. Either way the chain fades to the dry signal,
    // still delayed by the reported latency.
    auto plugin = load (GetParam(), 48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    auto* hostBypass = plugin->getBypassParameter();
    ASSERT_NE (hostBypass, nullptr);
    prepareLikeAHost (*plugin, 48000.0, 512);
    hostBypass->setValueNotifyingHost (1.0f);

    const auto input = testsignals::drumHits (2, 512 * 40, 48000.0);
    const auto output = playThrough (*plugin, input);
    EXPECT_LT (differenceFromDelayedInput (output, input), 1e-6f) << formatName (GetParam());

    // And back: the shaped sound returns.
    hostBypass->setValueNotifyingHost (0.0f);
    EXPECT_GT (differenceFromDelayedInput (playThrough (*plugin, input), input), 0.01f) << formatName (GetParam());
}

TEST_P (Hosted, KeepsTheUsersBypassAndStaysQuietWhileNothingChanges)
{
    // JUCE 7.0.5's LV2 wrapper writes its enable port into the plug-in's bypass parameter on
    // every block. Given "bypass", that overrode the user's own switch and sent the host a
    // change per block (Ardour logged each one). KNURL's own bypass must stay where it is put,
    // and a plug-in left alone reports nothing.
    auto plugin = load (GetParam(), 48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    auto* bypass = hostedParameter (*plugin, GetParam(), 0);
    ASSERT_NE (bypass, nullptr);
    bypass->setValueNotifyingHost (1.0f);
    prepareLikeAHost (*plugin, 48000.0, 512);

    ChangeCounter changes;
    plugin->addListener (&changes);
    const auto input = testsignals::drumHits (2, 512 * 100, 48000.0);
    const auto output = playThrough (*plugin, input);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    plugin->removeListener (&changes);

    EXPECT_EQ (bypass->getValue(), 1.0f) << formatName (GetParam());
    EXPECT_LT (differenceFromDelayedInput (output, input), 1e-6f) << formatName (GetParam()) << ": bypassed";
    EXPECT_TRUE (changes.names.isEmpty()) << formatName (GetParam()) << ": reported changes to parameters "
                                          << changes.names.joinIntoString (", ");
}

TEST_P (Hosted, OffersTheHostNoPresetWithoutAName)
{
    // An LV2 bundle lists a preset for each program; KNURL's one program has no name, so the
    // LV2 build declares none and a host's preset menu holds no blank entry.
    auto plugin = load (GetParam(), 48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    for (int i = 0; i < plugin->getNumPrograms(); ++i)
        EXPECT_TRUE (plugin->getProgramName (i).trim().isNotEmpty()) << formatName (GetParam()) << ": program " << i;
    if (GetParam() == Format::lv2)
    {
        EXPECT_EQ (plugin->getNumPrograms(), 0);
        const auto manifest = juce::File (KNURL_LV2_PATH).getChildFile ("manifest.ttl").loadFileAsString();
        EXPECT_FALSE (manifest.contains ("pset:Preset")) << manifest;
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, Hosted, testing::Values (Format::vst3, Format::lv2),
                          [] (const testing::TestParamInfo<Format>& param) { return std::string (formatName (param.param)); });

TEST_P (Hosted, SessionStateComesBackInANewInstance)
{
    struct Blob : juce::AudioProcessor
    {
        using juce::AudioProcessor::copyXmlToBinary;
        using juce::AudioProcessor::getXmlFromBinary;
    };

    // A session as a user leaves it: presets chosen on two tabs, then a few edits.
    KnurlProcessor local;
    local.applyPreset (knurl::kTabStartPreset[1] + 3);
    local.applyPreset (knurl::kTabStartPreset[0] + 5);
    local.parameters.getParameter ("gain")->setValueNotifyingHost (0.8f);
    local.parameters.getParameter ("stereo")->setValueNotifyingHost (1.0f);

    auto first = load (GetParam(), 48000.0, 512);
    ASSERT_NE (first, nullptr);
    if (GetParam() == Format::vst3)
    {
        // The VST3 host keeps the plug-in's own state base64-encoded in "IComponent".
        juce::MemoryBlock session;
        local.getStateInformation (session);
        juce::XmlElement wrapper ("VST3PluginState");
        wrapper.createNewChildElement ("IComponent")->addTextElement (session.toBase64Encoding());
        juce::MemoryBlock seeded;
        Blob::copyXmlToBinary (wrapper, seeded);
        first->setStateInformation (seeded.getData(), (int) seeded.getSize());
    }
    else
    {
        // An LV2 host can only reach the parameters. JUCE 7.0.5's LV2 host does not pass
        // on toggle changes queued before processing starts, so only the others are
        // moved here; the toggles travel through the VST3 case and the state tests.
        for (int i = 1; i < 23; ++i)
            if (auto* p = hostedParameter (*first, GetParam(), i); ! p->isBoolean())
                p->setValueNotifyingHost (local.getParameters()[i]->getValue());
    }
    prepareLikeAHost (*first, 48000.0, 512);

    juce::MemoryBlock saved;
    first->getStateInformation (saved);
    auto second = load (GetParam(), 48000.0, 512);
    ASSERT_NE (second, nullptr);
    second->setStateInformation (saved.getData(), (int) saved.getSize());
    prepareLikeAHost (*second, 48000.0, 512);
    juce::MemoryBlock savedAgain;
    second->getStateInformation (savedAgain);
    EXPECT_EQ (saved, savedAgain) << formatName (GetParam()) << ": a restored state reads back byte for byte";

    for (int i = 0; i < 23; ++i)
    {
        auto* restored = hostedParameter (*second, GetParam(), i);
        ASSERT_NE (restored, nullptr);
        EXPECT_NEAR (restored->getValue(), hostedParameter (*first, GetParam(), i)->getValue(), 1e-6f) << kIds[i];
        if (GetParam() == Format::vst3)
        {
            EXPECT_NEAR (restored->getValue(), local.getParameters()[i]->getValue(), 1e-6f) << kIds[i];
        }
    }

    if (GetParam() == Format::vst3)
    {
        // Each tab's preset travels by name inside the plug-in's own state.
        const auto hostXml = Blob::getXmlFromBinary (savedAgain.getData(), (int) savedAgain.getSize());
        ASSERT_NE (hostXml, nullptr);
        const auto* component = hostXml->getChildByName ("IComponent");
        ASSERT_NE (component, nullptr);
        juce::MemoryBlock inner;
        ASSERT_TRUE (inner.fromBase64Encoding (component->getAllSubText()));
        const auto text = juce::String::fromUTF8 (static_cast<const char*> (inner.getData()) + 8, (int) inner.getSize() - 8);
        for (int tab = 0; tab < 3; ++tab)
            EXPECT_TRUE (text.contains (local.presetNameFor (local.tabPreset[tab]))) << tab;
    }
}

TEST (PackagedPlugins, LoadFromTheDebianPackage)
{
    // package-test.sh extracts knurl_<version>_amd64.deb into a scratch root (dpkg -x) and runs this.
    const auto* root = std::getenv ("KNURL_PACKAGE_ROOT");
    if (root == nullptr)
        GTEST_SKIP() << "run by the package test (KNURL_PACKAGE_ROOT names the extracted package)";

    const juce::File usrLib = juce::File (root).getChildFile ("usr/lib");
    for (const auto& [format, bundle] : { std::pair { Format::vst3, usrLib.getChildFile ("vst3/KNURL.vst3") },
                                          std::pair { Format::lv2, usrLib.getChildFile ("lv2/KNURL.lv2") } })
    {
        ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();
        auto plugin = load (format, 48000.0, 512, bundle);
        ASSERT_NE (plugin, nullptr) << formatName (format) << " from " << bundle.getFullPathName();
        int known = 0;
        for (int i = 0; i < 23; ++i)
            known += hostedParameter (*plugin, format, i) != nullptr ? 1 : 0;
        EXPECT_EQ (known, 23) << formatName (format);
        if (format == Format::vst3)
        {
            // (JUCE's host names an LV2 by its URI alone, so only the VST3 shows where it came from.)
            EXPECT_TRUE (juce::File (plugin->getPluginDescription().fileOrIdentifier).isAChildOf (juce::File (root)))
                << plugin->getPluginDescription().fileOrIdentifier;
            EXPECT_EQ (plugin->getParameters().size(), 23);
        }

        prepareLikeAHost (*plugin, 48000.0, 512);
        EXPECT_EQ (plugin->getLatencySamples(), 48) << formatName (format);
        plugin->releaseResources();
    }
}
