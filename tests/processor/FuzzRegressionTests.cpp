// The inputs the fuzz targets once broke the product with (fuzz/regressions), replayed
// through the normal build with the checks those targets make, and the faults behind them.

#include <fuzz/Invariants.h>
#include "processor/PluginProcessor.h"
#include "presets/UserPresets.h"
#include "processor/XmlText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
/** fuzz/regressions/<kind>, from the test binary's folder upwards (the build folder sits in
    the source tree) or from this source file's own path; sorted by name. */
juce::Array<juce::File> regressionInputs (const juce::String& kind)
{
    juce::File folder;
    for (auto f = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
         ! f.isRoot() && ! folder.isDirectory(); f = f.getParentDirectory())
        folder = f.getChildFile ("fuzz/regressions");
    if (! folder.isDirectory() && juce::File::isAbsolutePath (__FILE__))
        folder = juce::File (__FILE__).getParentDirectory().getParentDirectory().getSiblingFile ("fuzz/regressions");

    auto inputs = folder.getChildFile (kind).findChildFiles (juce::File::findFiles, false);
    inputs.sort();
    return inputs;
}

juce::MemoryBlock blobOf (const juce::String& xmlText)
{
    const auto utf8 = xmlText.toStdString();
    juce::MemoryBlock blob;
    blob.append ("\x56\x43\x32\x21", 4);
    const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) utf8.size());
    blob.append (&length, 4);
    blob.append (utf8.data(), utf8.size());
    blob.append ("", 1);
    return blob;
}

/** Starts without a user preset file and leaves none behind. */
class FuzzRegressions : public testing::Test
{
protected:
    void SetUp() override { folder().deleteRecursively(); }
    void TearDown() override { folder().deleteRecursively(); }
    static juce::File folder() { return knurl::UserPresets::file().getParentDirectory(); }
};

TEST_F (FuzzRegressions, EveryStateInputLeavesUsableValuesThatSaveAndRestoreUnchanged)
{
    ASSERT_TRUE (knurl::fuzz::writeOnePresetPerTab()); // the store the state target runs with
    const auto inputs = regressionInputs ("state");
    ASSERT_FALSE (inputs.isEmpty());
    for (const auto& input : inputs)
    {
        juce::MemoryBlock blob;
        ASSERT_TRUE (input.loadFileAsData (blob)) << input.getFullPathName();
        KnurlProcessor p;
        p.setStateInformation (blob.getData(), (int) blob.getSize());
        EXPECT_EQ (knurl::fuzz::stateProblem (p), juce::String()) << input.getFileName();
    }
}

TEST_F (FuzzRegressions, EveryPresetFileLoadsWithinTheStoreRulesAndWritesBackUnchanged)
{
    ASSERT_TRUE (folder().createDirectory());
    const auto inputs = regressionInputs ("user-presets");
    ASSERT_FALSE (inputs.isEmpty());
    for (const auto& input : inputs)
    {
        ASSERT_TRUE (input.copyFileTo (knurl::UserPresets::file())) << input.getFullPathName();
        EXPECT_EQ (knurl::fuzz::storeFileProblem(), juce::String()) << input.getFileName();
    }
}

// The framework writes control characters and U+FFFE as character references; they must
// read back, or one such key or name loses the whole file at the next start.
TEST_F (FuzzRegressions, ControlCharactersAndNoncharactersSurviveSaveAndLoad)
{
    knurl::UserPresets store;
    knurl::UserPreset odd;
    odd.name = juce::String::fromUTF8 ("Odd \xef\xbf\xbe\xef\xbf\xbf");
    store.presets.add (odd);
    store.favourites.add (juce::String::fromUTF8 ("F:Kick\x01\x1f Punch"));
    store.favourites.add ("U:2:" + odd.name);
    ASSERT_TRUE (store.save());

    knurl::UserPresets loaded;
    loaded.load();
    ASSERT_EQ (loaded.presets.size(), 1);
    EXPECT_EQ (loaded.presets.getReference (0).name, odd.name);
    EXPECT_EQ (loaded.favourites, store.favourites);

    // The same characters in the editor settings of a session.
    KnurlProcessor p;
    p.uiState.setProperty ("note", juce::String::fromUTF8 ("a\x01"
                                                           "b\xef\xbf\xbe"),
                           nullptr);
    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    KnurlProcessor restored;
    restored.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (restored.uiState.getProperty ("note").toString(), p.uiState.getProperty ("note").toString());
}

// A stray quote in a tag once hid the nesting after it from the depth check, while the
// framework's parser took that nesting as elements and recursed until the stack ran out.
TEST_F (FuzzRegressions, NestingHiddenBehindAStrayQuoteIsRefused)
{
    const auto nested = juce::String::repeatedString ("<x>", 1000000);
    EXPECT_TRUE (knurl::parseXml ("<a b\"c>" + nested + "\"></a>") == nullptr);

    ASSERT_TRUE (folder().createDirectory());
    ASSERT_TRUE (knurl::UserPresets::file().replaceWithText ("<KNURL-USER-PRESETS><PRESET name=\"Kept\" mode=\"2\"/><a b\"c>"
                                                             + nested + "\"></KNURL-USER-PRESETS>"));
    juce::Array<knurl::UserPreset> presets;
    EXPECT_FALSE (knurl::UserPresets::readFile (knurl::UserPresets::file(), presets, nullptr));
    EXPECT_TRUE (presets.isEmpty());

    KnurlProcessor p;
    const auto before = p.stateTree (true).toXmlString();
    const auto blob = blobOf ("<KNURL version=\"1\"><UI a\"b>" + nested + "\"></UI></KNURL>");
    p.setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_EQ (p.stateTree (true).toXmlString(), before);
}

// The framework's parser loops forever on a processing instruction that text follows
// inside an element; only the leading declaration is let through.
TEST_F (FuzzRegressions, ProcessingInstructionsInsideTheDocumentAreRefused)
{
    EXPECT_TRUE (knurl::parseXml ("<a><?x?>text</a>") == nullptr);
    EXPECT_TRUE (knurl::parseXml ("  <?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a b=\"1\"/>") != nullptr);
}

// Numbers as texts that the framework's own readers overflow on: a long exponent, and
// integers past the int range.
TEST (NumberText, ReadsLikeTheFrameworkWithoutOverflowing)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    const std::pair<const char*, double> decimals[] = {
        { "12.5", 12.5 },
        { "  -3.25xyz", -3.25 },
        { "+4e2", 400.0 },
        { ".5", 0.5 },
        { "7e", 7.0 },
        { "", 0.0 },
        { "abc", 0.0 },
        { "1e400", inf },
        { "-1e400", -inf },
        { "1e-400", 0.0 },
        { "2e000000000000003", 2000.0 },
        { "1e-93456789012345", 0.0 },
        { "-4e99999999999", -inf },
        { "1.5E+1234567890123", inf },
    };
    for (const auto& [text, expected] : decimals)
        EXPECT_EQ (knurl::decimalValue (text), expected) << text;
    EXPECT_TRUE (std::isnan (knurl::decimalValue ("nan")));

    constexpr int most = std::numeric_limits<int>::max();
    const std::pair<const char*, int> integers[] = {
        { "42", 42 },
        { " -7x", -7 },
        { "+3", 3 },
        { "x", 0 },
        { "", 0 },
        { "2147483647", most },
        { "-2147483648", -most },
        { "99999999999999999999", most },
        { "-4294967297", -most },
    };
    for (const auto& [text, expected] : integers)
        EXPECT_EQ (knurl::integerValue (text), expected) << text;
}

TEST_F (FuzzRegressions, AStateWithNumbersPastTheirRangeRestoresSensibleValues)
{
    KnurlProcessor p;
    const auto blob = blobOf ("<KNURL version=\"1\"><PARAMS><PARAM id=\"kickAttack\" value=\"1e-93456789012345\"/>"
                              "<PARAM id=\"gain\" value=\"-4e99999999999\"/><PARAM id=\"mix\" value=\"5e1\"/></PARAMS>"
                              "<PRESET kick=\"Kick Punch\" kickOwn=\"-2147483648\" snare=\"Mine Snare\" snareOwn=\"4294967297\"/>"
                              "<UI lockMixGain=\"-2147483648\"/></KNURL>");
    p.setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_EQ (p.parameters.getRawParameterValue ("kickAttack")->load(), 0.0f); // underflows to zero
    EXPECT_EQ (p.parameters.getRawParameterValue ("gain")->load(), 0.0f);       // not finite: the default
    EXPECT_EQ (p.parameters.getRawParameterValue ("mix")->load(), 50.0f);
    EXPECT_EQ (p.tabPreset[0], 0);  // not a user preset: the factory one of that name
    EXPECT_EQ (p.tabPreset[1], 20); // neither a user preset nor a factory name: the start preset
    EXPECT_TRUE (p.mixGainLocked());
}

// A value tree keeps an attribute given twice twice: the first was read, the last saved.
TEST_F (FuzzRegressions, AnAttributeGivenTwiceRefusesTheDocument)
{
    EXPECT_TRUE (knurl::parseXml ("<PARAM id=\"autoGain\" value=\"0\" value=\"150\"/>") == nullptr);
    EXPECT_TRUE (knurl::parseXml ("<PARAM id=\"autoGain\" value=\"0\" base64:value=\"1.AA==\"/>") == nullptr);
    EXPECT_TRUE (knurl::parseXml ("<PARAM id=\"autoGain\" value=\"0\" valueTwo=\"150\"/>") != nullptr);
}
} // namespace
