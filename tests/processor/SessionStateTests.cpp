/*
 * Checks how a session's state tree is written and read back: which preset each tab names, which
 * parameter values return, and how damaged or foreign data is refused. Each test starts and ends
 * with no user preset file. storeUserPresets writes one where a test needs user presets, and their
 * positions count up from 1000 in stored order. XML fixtures are restored through applyTree and
 * binary blobs through setStateInformation. Expected tab presets are read from tabPreset, one
 * entry each for kick, snare and bus.
 */
#include "Fixtures.h"

#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
// The values both XML fixtures hold, in the parameters' own units.
const std::pair<const char*, float> kFixtureValues[] = {
    { "bypass", 0 },
    { "mode", 1 },
    { "algorithm", 2 },
    { "kickAttack", -20 },
    { "kickSustain", 15.5f },
    { "kickMojo", 70 },
    { "snareAttack", 44 },
    { "snareSustain", -33 },
    { "snareMojo", 10 },
    { "busAttack", 5 },
    { "busSustain", 6 },
    { "busMojo", 7 },
    { "gain", -2.5f },
    { "presence", 1 },
    { "softClip", 1 },
    { "mix", 42 },
    { "autoGain", 0 },
    { "detectLow", 150 },
    { "detectHigh", 8000 },
    { "attackTime", 50 },
    { "sustainTime", 200 },
    { "sidechain", 1 },
    { "stereo", 3 },
};

// Reads the raw value in the parameter's own units, not the normalised one.
float value (KnurlProcessor& p, const char* id) { return p.parameters.getRawParameterValue (id)->load(); }

// Sets a plain value the way a host would: through the normalised scale and with a notification.
void set (KnurlProcessor& p, const char* id, float v)
{
    auto* param = p.parameters.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (v));
}

void expectFixtureValues (KnurlProcessor& p)
{
    // The tolerance is 1e-3 in each parameter's own units, so 150 Hz may come back as 150.0009 and
    // still pass.
    for (const auto& [id, expected] : kFixtureValues)
        EXPECT_NEAR (value (p, id), expected, 1e-3f) << id;
}

juce::ValueTree fixtureTree (const char* name)
{
    // A fixture that fails to parse gives an invalid tree, which tests check with isValid before
    // using it.
    const auto xml = juce::parseXML (fixtureFile (juce::String ("state/") + name));
    return xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
}

juce::MemoryBlock blobOf (const juce::String& xmlText)
{
    juce::MemoryBlock blob;
    // Text that does not parse leaves the block empty, so the failure shows up later in the test
    // rather than here.
    if (const auto xml = juce::parseXML (xmlText))
        juce::AudioProcessor::copyXmlToBinary (*xml, blob);
    return blob;
}

juce::StringArray propertyNames (const juce::ValueTree& tree)
{
    juce::StringArray names;
    // Keeps the tree's own property order, so tests can check the order in which PRESET entries
    // are written.
    for (int i = 0; i < tree.getNumProperties(); ++i)
        names.add (tree.getPropertyName (i).toString());
    return names;
}

/** Starts every test without a user preset file, and leaves none behind. */
class SessionState : public testing::Test
{
protected:
    // Deleting the user preset file both before and after each test keeps one test's presets from
    // leaking into the next.
    void SetUp() override { knurl::UserPresets::file().deleteFile(); }
    void TearDown() override { knurl::UserPresets::file().deleteFile(); }

    static void storeUserPresets (std::initializer_list<std::pair<const char*, int>> presets)
    {
        juce::Array<knurl::UserPreset> list;
        for (const auto& [name, mode] : presets)
        {
            knurl::UserPreset p;
            p.name = name;
            p.mode = mode;
            list.add (p);
        }
        ASSERT_TRUE (knurl::UserPresets::writeFile (knurl::UserPresets::file(), list, {}));
    }
};
} // namespace

TEST_F (SessionState, TreeNamesEachTabsPreset)
{
    // Other takes position 1000 and My Snare 1001. Neither is selected yet, so the PRESET entry
    // below names factory presets only.
    storeUserPresets ({ { "Other", 2 }, { "My Snare", 1 } });
    KnurlProcessor p;
    p.uiState.setProperty ("zoom", 1.25, nullptr);

    // Without UI the tree holds PARAMS and PRESET; stateTree (true) adds a third child, UI.
    auto tree = p.stateTree (false);
    EXPECT_EQ (tree.getType().toString(), "KNURL");
    EXPECT_EQ ((int) tree["version"], 1);
    ASSERT_EQ (tree.getNumChildren(), 2);
    EXPECT_EQ (tree.getChild (0).getType().toString(), "PARAMS");
    EXPECT_EQ (tree.getChild (0).getNumChildren(), 23);
    const auto preset = tree.getChild (1);
    EXPECT_EQ (preset.getType().toString(), "PRESET");
    EXPECT_EQ (propertyNames (preset).joinIntoString (" "), "kick snare bus");
    EXPECT_EQ (preset["kick"].toString(), "Kick Punch");
    EXPECT_EQ (preset["snare"].toString(), "Snare Crack");
    EXPECT_EQ (preset["bus"].toString(), "Gentle Bus Shape");

    const auto withUi = p.stateTree (true);
    ASSERT_EQ (withUi.getNumChildren(), 3);
    EXPECT_EQ ((double) withUi.getChildWithName ("UI")["zoom"], 1.25);

    // Position 1001 is a Snare preset, so it lands in tabPreset[1], and its entry gains snareOwn=1
    // to mark it as a user preset.
    p.applyPreset (1001);  // My Snare
    p.tabPreset[2] = 1005; // a user position that holds nothing
    const auto own = p.stateTree (false).getChildWithName ("PRESET");
    EXPECT_EQ (propertyNames (own).joinIntoString (" "), "kick snare snareOwn bus busOwn");
    EXPECT_EQ (own["snare"].toString(), "My Snare");
    EXPECT_EQ ((int) own["snareOwn"], 1);
    // A bus position with no preset behind it still gets busOwn, and its name is written as a
    // fixed placeholder string.
    EXPECT_EQ (own["bus"].toString(), juce::String::fromUTF8 ("\xe2\x80\x94"));

    // Restoring the missing one selects the Bus start preset.
    KnurlProcessor q;
    q.applyPreset (99);
    // The placeholder names no user preset, so the bus tab falls back to its start preset, 73,
    // replacing the 99 set just before. The snare name resolves to the same user position, 1001.
    q.applyTree (p.stateTree (true), true);
    EXPECT_EQ (q.tabPreset[1], 1001);
    EXPECT_EQ (q.tabPreset[2], 73);
}

TEST_F (SessionState, SavedSessionComesBackByteForByte)
{
    juce::MemoryBlock saved;
    // A binary state fixture; the test expects the processor to write exactly these bytes back
    // out.
    ASSERT_TRUE (fixtureFile ("state/session-v1.bin").loadFileAsData (saved));

    // Wide Snare becomes user position 1000, which the blob's snare entry resolves to.
    storeUserPresets ({ { "Wide Snare", 1 } });
    KnurlProcessor p;
    p.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (p.tabPreset[0], 13);   // "808 Knock"
    EXPECT_EQ (p.tabPreset[1], 1000); // the user's "Wide Snare"
    EXPECT_EQ (p.tabPreset[2], 89);   // "Parallel Room Slam"
    EXPECT_EQ (value (p, "mode"), 2.0f);
    EXPECT_EQ (value (p, "busAttack"), 72.0f);
    EXPECT_EQ (value (p, "snareAttack"), -42.5f);
    EXPECT_NEAR (value (p, "detectLow"), 150.0f, 1e-3f);
    EXPECT_EQ (value (p, "stereo"), 3.0f);
    EXPECT_EQ ((double) p.uiState["zoom"], 1.5);
    EXPECT_TRUE (p.mixGainLocked());

    juce::MemoryBlock again;
    p.getStateInformation (again);
    // Byte equality covers the header, the element order and the number formatting; on failure the
    // written text is printed.
    EXPECT_EQ (again, saved) << again.toString();
}

TEST_F (SessionState, RenamedUserPresetFallsBackButValuesComeBack)
{
    const auto tree = fixtureTree ("user-preset-on-snare.xml");
    ASSERT_TRUE (tree.isValid());

    // Two user presets share the name My Snare. The saved snare entry resolves to the one stored
    // for the Snare tab (mode 1) at 1002, not the Bus one at 1000.
    storeUserPresets ({ { "My Snare", 2 }, { "Another", 1 }, { "My Snare", 1 } });
    {
        KnurlProcessor p;
        p.applyTree (tree, true);
        expectFixtureValues (p);
        EXPECT_EQ (p.tabPreset[0], 1);    // "Tight Kick"
        EXPECT_EQ (p.tabPreset[1], 1002); // the Snare tab's "My Snare", not the Bus one
        EXPECT_EQ (p.tabPreset[2], 58);   // "Bring Out Kick"
        EXPECT_EQ ((double) p.uiState["zoom"], 1.5);
        EXPECT_TRUE (p.mixGainLocked());
    }

    // Once no Snare user preset is called My Snare, the snare tab falls back to its start preset,
    // 20, while every parameter value still comes from the tree.
    storeUserPresets ({ { "My Snare", 2 }, { "My Snare 2", 1 } }); // renamed since
    KnurlProcessor p;
    // Selecting 25 first shows that the fallback replaces the current preset rather than keeping
    // it.
    p.applyPreset (25);
    p.applyTree (tree, true);
    expectFixtureValues (p);
    EXPECT_EQ (p.tabPreset[1], 20);
}

TEST_F (SessionState, OlderFormatRestoresValuesAndStartPresets)
{
    KnurlProcessor p;
    // Presets 5, 30 and 99 are applied first, so the start presets 0, 20 and 73 checked below can
    // only come from the restore.
    p.applyPreset (5);
    p.applyPreset (30);
    p.applyPreset (99);
    p.applyTree (fixtureTree ("older-format.xml"), true);
    expectFixtureValues (p);
    EXPECT_EQ (p.tabPreset[0], 0);
    EXPECT_EQ (p.tabPreset[1], 20);
    EXPECT_EQ (p.tabPreset[2], 73);
    EXPECT_EQ ((double) p.uiState["zoom"], 1.25);
}

TEST_F (SessionState, UnknownOrMisplacedPresetNamesFallBack)
{
    // Each case starts from 5, 25 and 80. A name that is unknown, differs in case, is empty,
    // belongs to another tab or is missing falls back to the tab's start preset (0, 20 or 73). An
    // Own flag of 1 sends the lookup to user presets, where Mine resolves only on the Kick tab it
    // was stored for (mode 0), giving 1000. snareOwn of 0 keeps the factory lookup, so Tight Snare
    // gives 22.
    const struct
    {
        const char* preset;
        int kick, snare, bus;
    } cases[] = {
        { R"(<PRESET kick="Snare Crack" snare="Tom Stick" bus="Lo-Fi Smash"/>)", 0, 45, 99 }, // Snare Crack is no Kick preset
        { R"(<PRESET kick="Future Preset" snare="snare crack" bus=""/>)", 0, 20, 73 },        // names match exactly
        { R"(<PRESET kick="Tight Kick" kickOwn="1" snare="Tight Snare" snareOwn="0"/>)", 0, 22, 73 },
        { R"(<PRESET kick="Mine" kickOwn="1" snare="Mine" bus="Mine" busOwn="1"/>)", 1000, 20, 73 },
    };
    storeUserPresets ({ { "Mine", 0 } });
    for (const auto& c : cases)
    {
        KnurlProcessor p;
        p.tabPreset[0] = 5;
        p.tabPreset[1] = 25;
        p.tabPreset[2] = 80;
        // Each case wraps only a PRESET element, so parameter values are not under test here.
        const auto xml = juce::parseXML (juce::String ("<KNURL>") + c.preset + "</KNURL>");
        p.applyTree (juce::ValueTree::fromXml (*xml), true);
        EXPECT_EQ (p.tabPreset[0], c.kick) << c.preset;
        EXPECT_EQ (p.tabPreset[1], c.snare) << c.preset;
        EXPECT_EQ (p.tabPreset[2], c.bus) << c.preset;
    }
}

TEST_F (SessionState, ParametersWithoutAUsableValueTakeTheirDefault)
{
    KnurlProcessor p;
    set (p, "kickAttack", -50.0f);
    set (p, "mix", 10.0f);
    set (p, "gain", 5.0f);
    set (p, "busMojo", 9.0f);
    const auto xml = juce::parseXML (R"(<KNURL><PARAMS>
        <PARAM id="gain" value="nan"/>
        <PARAM id="detectLow" value="-5"/>
        <PARAM id="detectHigh" value="1e30"/>
        <PARAM id="busMojo"/>
        <PARAM id="snareAttack" value="12.5"/>
        <PARAM id="notAParameter" value="3"/>
        </PARAMS></KNURL>)");
    p.applyTree (juce::ValueTree::fromXml (*xml), true);
    // A parameter the tree leaves out goes back to its default rather than keeping the value set
    // above, as kickAttack and mix show.
    EXPECT_EQ (value (p, "kickAttack"), 55.0f); // no PARAM: the default
    EXPECT_EQ (value (p, "mix"), 100.0f);
    EXPECT_EQ (value (p, "gain"), 0.0f);     // not a number: the default
    EXPECT_EQ (value (p, "busMojo"), 52.0f); // no value: the default
    // Out-of-range values are clamped to the range ends: -5 becomes 20 Hz and 1e30 becomes 20 kHz.
    // The unknown ID notAParameter is ignored.
    EXPECT_NEAR (value (p, "detectLow"), 20.0f, 1e-4f);
    EXPECT_NEAR (value (p, "detectHigh"), 20000.0f, 1e-2f);
    EXPECT_EQ (value (p, "snareAttack"), 12.5f);
    // Every parameter's normalised value must stay finite after the bad input.
    for (auto* param : p.getParameters())
        EXPECT_TRUE (std::isfinite (param->getValue()));
}

TEST_F (SessionState, DamagedForeignOrEmptyBlobsChangeNothing)
{
    KnurlProcessor p;
    juce::MemoryBlock good;
    p.getStateInformation (good);
    // A state blob is laid out as a four-byte magic, a four-byte little-endian length, the UTF-8
    // text and a closing zero byte. This takes the text between offset 8 and that final byte.
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (good.getData()) + 8, (int) good.getSize() - 9);

    // The processor then moves away from what good holds.
    set (p, "busAttack", -60.0f);
    p.applyPreset (42);
    p.uiState.setProperty ("zoom", 2.0, nullptr);
    // The full tree with UI, as XML, is the reference that every rejected blob must leave
    // unchanged.
    const auto before = p.stateTree (true).toXmlString();

    std::vector<juce::MemoryBlock> blobs;
    blobs.emplace_back();                                       // empty
    blobs.emplace_back (good.getData(), 8);                     // header only
    // Cuts start just after the header and step by 7 bytes, stopping before the last byte, so the
    // text ends at varied places.
    for (size_t size = 9; size < good.getSize() - 1; size += 7) // cut inside the text
        blobs.emplace_back (good.getData(), size);
    {
        auto wrongMagic = good;
        // Flipping the lowest bit of the first byte spoils the magic.
        static_cast<char*> (wrongMagic.getData())[0] ^= 1;
        blobs.push_back (wrongMagic);
        auto zeroLength = good;
        zeroLength.copyFrom ("\0\0\0\0", 4, 4);
        blobs.push_back (zeroLength);
        auto shortLength = good; // a length that ends the text early
        // Half the blob's size is written as a little-endian length, so the declared text stops
        // partway through.
        const juce::uint32 half = juce::ByteOrder::swapIfBigEndian ((juce::uint32) (good.getSize() / 2));
        shortLength.copyFrom (&half, 4, 4);
        blobs.push_back (shortLength);
    }
    // A well-formed blob whose root is not KNURL, even though its PARAM would otherwise be
    // readable.
    blobs.push_back (blobOf ("<OTHER><PARAMS><PARAM id=\"busAttack\" value=\"1\"/></PARAMS></OTHER>"));
    blobs.push_back (blobOf (text.replace ("<KNURL", "<KNURLX").replace ("</KNURL>", "</KNURLX>")));

    // Hostile documents: deep nesting, entity expansion, a reference to no character.
    juce::String deep ("<KNURL>");
    // 100000 unclosed elements nested inside KNURL.
    for (int i = 0; i < 100000; ++i)
        deep << "<a>";
    // Three nested entities, each ten times the one before, would expand busAttack's value to a
    // thousand characters.
    const juce::String laughs = "<?xml version=\"1.0\"?><!DOCTYPE KNURL [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                                "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]><KNURL><PARAMS><PARAM id=\"busAttack\" value=\"&c;\"/></PARAMS></KNURL>";
    // The last document refers to character 0 and to a code point past the Unicode range.
    for (const auto& hostile : { deep, laughs, juce::String ("<KNURL><PRESET kick=\"&#0;\"/><UI zoom=\"&#x110000;\"/></KNURL>") })
    {
        juce::MemoryBlock blob;
        // Builds each blob by hand in the same layout of magic, length, text and closing zero, so
        // that only the document inside is hostile.
        blob.append ("\x56\x43\x32\x21", 4);
        const auto utf8 = hostile.toStdString();
        const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) utf8.size());
        blob.append (&length, 4);
        blob.append (utf8.data(), utf8.size());
        blob.append ("", 1);
        blobs.push_back (blob);
    }

    for (const auto& blob : blobs)
    {
        // ASSERT stops at the first blob that changes anything, and the message gives that blob's
        // size.
        p.setStateInformation (blob.getData(), (int) blob.getSize());
        ASSERT_EQ (p.stateTree (true).toXmlString(), before) << "blob of " << blob.getSize() << " bytes";
    }
    p.setStateInformation (nullptr, 0);
    EXPECT_EQ (p.stateTree (true).toXmlString(), before);
    // The Kick tab keeps 42, the preset applied above, not the 0 that good holds.
    EXPECT_EQ (p.tabPreset[0], 42);

    // The untouched blob still restores: the cases above failed for their damage alone.
    p.setStateInformation (good.getData(), (int) good.getSize());
    // 0 and 34 are the values good was taken with, before the changes above.
    EXPECT_EQ (p.tabPreset[0], 0);
    EXPECT_EQ (value (p, "busAttack"), 34.0f);
}

TEST_F (SessionState, BrokenTextInsideAStateIsReadAsReplacementCharacters)
{
    KnurlProcessor p;
    p.applyPreset (99);
    juce::MemoryBlock blob = blobOf (R"(<KNURL><PRESET kick="Kick Punch" snare="Snare Crack" bus="Lo-Fi XX"/><UI zoom="1.5" note="ab"/></KNURL>)");
    auto* bytes = static_cast<unsigned char*> (blob.getData());
    // Starts at 8 to skip the header and stops before the closing zero. Each X, and each b that
    // follows an a, becomes 0xc3.
    for (size_t i = 8; i + 1 < blob.getSize(); ++i)
        if (bytes[i] == 'X' || (bytes[i] == 'b' && bytes[i - 1] == 'a'))
            bytes[i] = 0xc3; // a lead byte with no continuation
    p.setStateInformation (blob.getData(), (int) blob.getSize());
    // The damaged bus name matches no preset, so the tab takes its start preset, 73, replacing 99.
    EXPECT_EQ (p.tabPreset[2], 73); // "Lo-Fi \xef\xbf\xbd\xef\xbf\xbd" names no preset
    // ab keeps its a, and the broken byte is read as one replacement character.
    EXPECT_EQ (p.uiState["note"].toString(), juce::String::fromUTF8 ("a\xef\xbf\xbd"));
    // zoom lies outside the damaged text and still restores.
    EXPECT_EQ ((double) p.uiState["zoom"], 1.5);
}
