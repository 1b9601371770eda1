// Drives the knurl-shot binary as a user would: the editor drawn headless to PNG files.
#include "EditorTestSupport.h"
#include "support/ProgramRun.h"

#include "editor/Theme.h"

namespace
{
// Runs the knurl-shot binary at KNURL_SHOT_PATH with the given arguments and hands back its exit
// code and printed output, for both successful and refused runs.
ProgramResult shoot (const juce::StringArray& args) { return runProgram (KNURL_SHOT_PATH, args); }

/** Runs knurl-shot into the pictures folder and loads what it wrote. */
juce::Image shot (const juce::String& name, juce::StringArray args)
{
    const auto file = editortest::shotsFolder().getChildFile (name);
    // Removing the earlier picture first means a run that writes nothing yields an invalid image
    // of width 0, rather than passing on a file left over from an earlier case.
    file.deleteFile();
    args.addArray ({ "-o", file.getFullPathName() });
    const auto result = shoot (args);
    EXPECT_EQ (result.exitCode, 0) << result.output;
    return juce::ImageFileFormat::loadFrom (file);
}
} // namespace

TEST (ShotTool, PictureSizeFollowsZoomAndScale)
{
    struct Case
    {
        juce::StringArray args;
        int width, height;
    };
    // Zoom is a percentage and scale a multiplier on the 560 × 475 design size, rounded to whole
    // pixels: 150 gives 840 × 712.5, so 713. The expected sizes also show zoom held between 75 and
    // 200: 50 gives 420 × 356 (0.75 × 475 = 356.25), and 300 gives the same 1120 × 950 as scale 2.
    const Case cases[] = {
        { {}, 560, 475 },
        { { "--zoom", "150" }, 840, 713 },
        { { "--zoom", "50" }, 420, 356 },
        { { "--zoom", "300" }, 1120, 950 },
        { { "--scale", "2" }, 1120, 950 },
        { { "--zoom", "200", "--scale", "0.5" }, 560, 475 },
    };
    for (const auto& c : cases)
    {
        // Every case writes to the same name; shot deletes it beforehand, so each size is read
        // from that case's own output.
        const auto image = shot ("shot-size.png", c.args);
        EXPECT_EQ (image.getWidth(), c.width) << c.args.joinIntoString (" ");
        EXPECT_EQ (image.getHeight(), c.height) << c.args.joinIntoString (" ");
    }
}

TEST (ShotTool, AboutBoxAndStateAreDrawn)
{
    // At scale 2 the picture is 1120 wide. The two pixels four apart at row 400 tell an LED drawn
    // unlit from the panel beside it.
    const auto about = shot ("shot-about.png", { "--about", "--scale", "2", "--preset", "3", "--set", "gain=-4.5", "--set", "mode=Kick" });
    ASSERT_EQ (about.getWidth(), 1120);
    EXPECT_EQ (editortest::argb (about, 240, 400), ShaperColours::ledOff);
    EXPECT_EQ (editortest::argb (about, 244, 400), ShaperColours::panel);

    const auto sheet = shot ("shot-sheet.png", { "--sheet" });
    EXPECT_EQ (sheet.getWidth(), 560);
    EXPECT_EQ (editortest::argb (sheet, 1, 1), ShaperColours::black);

    // Written only to be looked at; the exit code is still checked inside shot.
    shot ("editor.png", {});
}

TEST (ShotTool, RefusesWhatItCannotDo)
{
    // Bad values, a value-less option, an unknown option and runs with no -o all have to be
    // refused with exit code 2 and a message prefixed with the program name.
    const juce::StringArray cases[] = {
        { "--set", "nonsense=1", "-o", "/tmp/knurl-never.png" },
        { "--set", "gain=99", "-o", "/tmp/knurl-never.png" },
        { "--set", "gain", "-o", "/tmp/knurl-never.png" },
        { "--preset", "first", "-o", "/tmp/knurl-never.png" },
        { "--scale", "100", "-o", "/tmp/knurl-never.png" },
        { "--zoom" },
        { "--about" },
        { "--frobnicate", "-o", "/tmp/knurl-never.png" },
    };
    for (const auto& args : cases)
    {
        const auto result = shoot (args);
        EXPECT_EQ (result.exitCode, 2) << args.joinIntoString (" ");
        EXPECT_TRUE (result.output.startsWith ("knurl-shot: ")) << result.output;
    }
    // No refused run may leave a picture behind, including the cases that named an output file.
    EXPECT_FALSE (juce::File ("/tmp/knurl-never.png").exists());

    // Help is the one output-free run that succeeds, and it has to list the options.
    const auto help = shoot ({ "--help" });
    EXPECT_EQ (help.exitCode, 0);
    EXPECT_TRUE (help.output.contains ("--zoom"));
}
