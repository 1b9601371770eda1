// knurl-shot: draws the KNURL editor headless, in a given state, to a PNG file.
#include "ShotOptions.h"

#include "../render/ParameterSettings.h"

#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "editor/Theme.h"
#include "editor/Type.h"
#include <kit/telemetry/Service.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>

namespace
{
// Exit statuses: 2 for a bad command line or setting, and 1 when the temporary folder or the
// picture cannot be made.
constexpr int usageError = 2, failure = 1;

int fail (int code, const juce::String& message)
{
    std::cerr << "knurl-shot: " << message << std::endl;
    return code;
}

// The old file is deleted first because juce::FileOutputStream appends to an existing file. A
// false return covers both a failed open and a failed encode.
bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}

/** Icons in three colours and two sizes, the marks, the lock and every text style. */
juce::Image drawSheet (float scale)
{
    using namespace knurl::ui;
    // Sizes are in window units. The image is scaled and the transform maps units to pixels, so
    // scale 2 gives a 1120 by 950 image drawn with the same coordinates.
    constexpr int width = 560, height = 475;
    juce::Image image (juce::Image::ARGB, juce::roundToInt (width * scale), juce::roundToInt (height * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    g.fillAll (juce::Colour (ShaperColours::black));

    const auto logoWidth = drawLogo (g, { 16.0f, 16.0f, 0.0f, 0.0f }, juce::Colour (ShaperColours::white));
    g.setColour (juce::Colour (ShaperColours::accent));
    // drawLogo returns its width, so the accent square sits 5 units past the logo's end however
    // wide the logo draws.
    g.fillRect (juce::Rectangle<float> (16.0f + logoWidth + 5.0f, 25.0f, 3.0f, 3.0f));
    drawLock (g, { 130.0f, 18.0f, 7.0f, 9.0f }, juce::Colour (ShaperColours::textMuted));
    drawKwMark (g, { 160.0f, 14.0f, 39.0f, 16.0f });
    drawKwMark (g, { 220.0f, 6.0f, 212.0f, 44.0f });
    drawLogo (g, { 16.0f, 34.0f, 0.0f, 0.0f }, juce::Colour (ShaperColours::accent));

    const juce::uint32 colours[] = { ShaperColours::white, ShaperColours::accent, ShaperColours::iconOff };
    // Draws three rows of the first eleven Icon values at 24 units on a 32-unit pitch, one row per
    // colour. The row below uses 44 units on a 49-unit pitch, so its last icon ends at 16 + 490 +
    // 44 = 550, inside the 560 width.
    for (int row = 0; row < 3; ++row)
        for (int i = 0; i < 11; ++i)
            drawIcon (g, (Icon) i, { 16.0f + 32.0f * (float) i, 64.0f + 32.0f * (float) row, 24.0f, 24.0f }, juce::Colour (colours[row]));
    for (int i = 0; i < 11; ++i)
        drawIcon (g, (Icon) i, { 16.0f + 49.0f * (float) i, 164.0f, 44.0f, 44.0f }, juce::Colour (ShaperColours::white));

    struct Sample
    {
        const char* name;
        const kw::kit::TextStyle& style;
    };
    const Sample samples[] = {
        { "preset", type::preset },
        { "tab", type::tab },
        { "smallNum", type::smallNum },
        { "zeroDb", type::zeroDb },
        { "mode", type::mode },
        { "knobValue", type::knobValue },
        { "knobName", type::knobName },
        { "rowTag", type::rowTag },
        { "rowName", type::rowName },
        { "gainValue", type::gainValue },
        { "caps", type::caps },
        { "small", type::small },
        { "kButton", AboutBox::kButton },
        { "kBody", AboutBox::kBody },
    };
    // Each sample line advances by its style's size plus 6, so larger styles get more room.
    auto baseline = 232.0f;
    for (const auto& s : samples)
    {
        kw::kit::text (g, s.name, 16.0f, baseline, juce::Colour (ShaperColours::textMuted), type::small, kw::kit::Align::left);
        kw::kit::text (g, kw::kit::withMinus ("KICK Snare Bus -12.5 dB 0123456789 +3.5"), 90.0f, baseline,
                       juce::Colour (ShaperColours::white), s.style, kw::kit::Align::left);
        baseline += s.style.size + 6.0f;
    }
    return image;
}

juce::Image drawEditor (KnurlProcessor& processor, const ShotOptions& options)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    auto* knurlEditor = dynamic_cast<KnurlEditor*> (editor.get());
    // The browser and the About box are opened through the face, as a click would open them. With
    // an editor of another type, both are skipped and the plain window is drawn.
    if (knurlEditor != nullptr && options.browser)
        knurlEditor->getFace().click (knurl::ui::Face::Hot::presetName);
    if (knurlEditor != nullptr && options.about)
        if (auto& face = knurlEditor->getFace(); face.onAbout)
            face.onAbout();
    // Takes the snapshot at the requested scale; the editor is then destroyed while the processor
    // it was created for still exists.
    auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, options.scale);
    editor.reset();
    return image;
}

int run (const ShotOptions& options)
{
    // The sheet needs no processor or editor.
    if (options.sheet)
        return writePng (drawSheet (options.scale), options.output) ? 0 : fail (failure, "cannot write " + options.output.getFullPathName());

    KnurlProcessor processor;
    if (options.preset)
        processor.applyPreset (*options.preset);
    for (const auto& [paramId, value] : options.settings)
        if (const auto message = setParameterFromText (processor, paramId, value); message.isNotEmpty())
            return fail (usageError, message);
    if (options.zoom)
        processor.uiState.setProperty ("zoom", *options.zoom, nullptr);

    const auto image = drawEditor (processor, options);
    if (! writePng (image, options.output))
        return fail (failure, "cannot write " + options.output.getFullPathName());
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::CharPointer_UTF8 (argv[i]));

    juce::String error;
    const auto options = parseShotOptions (args, error);
    if (! options)
        return fail (usageError, error + " (see --help)");
    if (options->help)
    {
        std::cout << shotUsage();
        return 0;
    }

    // A private home: the picture shows the product as installed, and nothing of the user's changes.
    char home[] = "/tmp/knurl-shot-home-XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so home then holds the real path used below and
    // removed at the end.
    if (mkdtemp (home) == nullptr)
        return fail (failure, "cannot make a temporary home folder");
    // Set before JUCE starts, so every per-user path it works out lands inside the private home.
    setenv ("HOME", home, 1);
    unsetenv ("XDG_CONFIG_HOME"); // it would move the per-user folder out of the private home
    unsetenv ("XDG_DATA_HOME");

    // A picture is no use of the product: it sends no usage events, whatever the build.
    kw::kit::telemetry::Service::configureShared ({});

    // The initialiser lives in an inner scope so JUCE shuts down before the home folder is
    // removed, and removal happens whatever run returned.
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = run (*options);
    }
    std::filesystem::remove_all (home);
    return result;
}
