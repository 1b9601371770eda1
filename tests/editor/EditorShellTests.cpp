// The editor window: zoom, undo and redo keys, the Face's tick, the usage session and the About wiring.
#include "EditorTestSupport.h"
#include "chain/AudioThreadStandIn.h"

#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "editor/Theme.h"
#include <kit/telemetry/Service.h>

namespace
{
struct Editor : ::testing::Test
{
    KnurlProcessor processor;

    std::unique_ptr<KnurlEditor> open() { return std::make_unique<KnurlEditor> (processor); }

    float gain() const { return processor.parameters.getRawParameterValue ("gain")->load(); }
    void setGain (float db)
    {
        auto* p = processor.parameters.getParameter ("gain");
        p->setValueNotifyingHost (p->convertTo0to1 (db));
    }

    juce::var zoom() const { return processor.uiState.getProperty ("zoom"); }

    /** The design canvas's area in the editor, after the zoom. */
    static juce::Rectangle<float> canvasIn (KnurlEditor& e)
    {
        return juce::Rectangle<float> (0, 0, 560, 475).transformedBy (e.getFace().getParentComponent()->getTransform());
    }
};

/** Counts changes to a tree's properties. */
struct PropertyCounter : juce::ValueTree::Listener
{
    int count = 0;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { ++count; }
};

int countEvents (const juce::String& name)
{
    int n = 0;
    for (const auto& e : kw::kit::telemetry::Service::shared().impl().pendingEvents())
        n += e.getProperty ("event", {}).toString() == name ? 1 : 0;
    return n;
}
} // namespace

TEST_F (Editor, OpensAtTheStoredZoom)
{
    struct Case
    {
        juce::var stored;
        int width, height;
        float scale;
    };
    const Case cases[] = {
        { {}, 560, 475, 1.0f }, // never resized
        { 100, 560, 475, 1.0f },
        { 150, 840, 713, 1.5f },   // 712.5 rounds up
        { "150", 840, 713, 1.5f }, // as a restored session brings it back
        { 75, 420, 356, 0.75f },
        { 50, 420, 356, 0.75f },     // clamped to 75 %
        { 300, 1120, 950, 2.0f },    // clamped to 200 %
        { "large", 560, 475, 1.0f }, // damaged: 100 %
        { juce::var (std::numeric_limits<double>::quiet_NaN()), 560, 475, 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored.toString());
        if (c.stored.isVoid())
            processor.uiState.removeProperty ("zoom", nullptr);
        else
            processor.uiState.setProperty ("zoom", c.stored, nullptr);

        PropertyCounter writes;
        processor.uiState.addListener (&writes);
        const auto editor = open();
        processor.uiState.removeListener (&writes);

        EXPECT_EQ (editor->getWidth(), c.width);
        EXPECT_EQ (editor->getHeight(), c.height);
        EXPECT_FLOAT_EQ (editor->getScale(), c.scale);
        EXPECT_EQ (writes.count, 0) << "the editor's own sizing must not store a zoom";
        if (c.stored.isVoid())
        {
            EXPECT_FALSE (processor.uiState.hasProperty ("zoom"));
        }
    }
}

TEST_F (Editor, ReopensAfterASessionRoundTripAtTheSameSize)
{
    {
        const auto editor = open();
        editor->setSize (840, 713);
    }
    EXPECT_EQ (zoom(), juce::var (150));

    juce::MemoryBlock session;
    processor.getStateInformation (session);
    KnurlProcessor restored;
    restored.setStateInformation (session.getData(), (int) session.getSize());

    KnurlEditor editor (restored);
    EXPECT_EQ (editor.getWidth(), 840);
    EXPECT_EQ (editor.getHeight(), 713);
    EXPECT_FLOAT_EQ (editor.getScale(), 1.5f);
}

TEST_F (Editor, ResizingFitsTheWholeCanvasInBothDimensions)
{
    const auto editor = open();

    // Hosts do not always keep to the aspect ratio: the canvas takes the largest scale at which
    // it fits, centred on whole pixels. The stored zoom keeps to 75 … 200 %; the canvas itself
    // shrinks further rather than lose its edges, and grows no further than 200 %.
    struct Case
    {
        int width, height, zoom;
        float scale;
    };
    const Case cases[] = {
        { 840, 713, 150, 1.5f },
        { 623, 528, 111, 528.0f / 475.0f },  // the height is the tighter one by a hair
        { 434, 500, 78, 434.0f / 560.0f },   // 77.5: ties go to even
        { 462, 500, 82, 462.0f / 560.0f },   // 82.5
        { 840, 720, 150, 1.5f },             // a little too tall: bands above and below
        { 1000, 600, 126, 600.0f / 475.0f }, // far too wide: the height decides
        { 600, 900, 107, 600.0f / 560.0f },  // far too tall
        { 400, 339, 75, 339.0f / 475.0f },   // below the minimum: smaller, still whole
        { 300, 200, 75, 200.0f / 475.0f },
        { 1200, 1018, 200, 2.0f }, // above the maximum: 200 % in the middle
        { 2400, 1000, 200, 2.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        editor->setSize (c.width, c.height);
        EXPECT_EQ (zoom(), juce::var (c.zoom));
        EXPECT_FLOAT_EQ (editor->getScale(), c.scale);

        const auto canvas = canvasIn (*editor);
        EXPECT_NEAR (canvas.getWidth(), 560.0f * c.scale, 1e-3f);
        EXPECT_FLOAT_EQ (canvas.getX(), std::floor ((c.width - canvas.getWidth()) / 2.0f));
        EXPECT_FLOAT_EQ (canvas.getY(), std::floor ((c.height - canvas.getHeight()) / 2.0f));
        EXPECT_TRUE (juce::Rectangle<float> (0, 0, (float) c.width, (float) c.height).contains (canvas));
    }

    // A host's constrained resize keeps to the limits and the aspect ratio.
    editor->setBoundsConstrained ({ 0, 0, 300, 254 });
    EXPECT_EQ (editor->getWidth(), 420);
    EXPECT_NEAR (editor->getHeight(), 356, 1);
    editor->setBoundsConstrained ({ 0, 0, 1500, 1272 });
    EXPECT_EQ (editor->getWidth(), 1120);
    EXPECT_NEAR (editor->getHeight(), 950, 1);
    EXPECT_EQ (zoom(), juce::var (200));
}

TEST_F (Editor, OddWindowSizesShowTheWholePanelOnTheBackground)
{
    const auto editor = open();

    for (const auto& size : { juce::Point<int> (1000, 600), { 840, 720 }, { 500, 900 }, { 350, 260 } })
    {
        const auto name = juce::String (size.x) + "x" + juce::String (size.y);
        SCOPED_TRACE (name);
        editor->setSize (size.x, size.y);
        const auto window = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        editortest::keep (window, "editor-window-" + name + ".png");

        // Outside the canvas only the background shows.
        const auto canvas = canvasIn (*editor).getSmallestIntegerContainer();
        int stray = 0;
        for (int y = 0; y < window.getHeight(); ++y)
            for (int x = 0; x < window.getWidth(); ++x)
                if (! canvas.contains (x, y) && editortest::argb (window, x, y) != ShaperColours::black)
                    ++stray;
        EXPECT_EQ (stray, 0);

        // Inside it, the panel as the Face draws it at that scale, edges and bottom row included.
        const auto scale = editor->getScale();
        const auto panel = editor->getFace().createComponentSnapshot (editor->getFace().getLocalBounds(), true, scale);
        double difference = 0.0;
        for (int y = 0; y < panel.getHeight(); ++y)
            for (int x = 0; x < panel.getWidth(); ++x)
            {
                const auto a = window.getPixelAt (canvas.getX() + x, canvas.getY() + y), b = panel.getPixelAt (x, y);
                difference += std::abs (a.getBrightness() - b.getBrightness());
            }
        EXPECT_LT (difference / (panel.getWidth() * panel.getHeight()), 0.01) << "the window does not show the panel";
    }
}

TEST_F (Editor, AsksAnLv2HostForTheCanvasShapeOnceItsResizingRests)
{
    // JUCE's LV2 wrapper forces the host's size on the editor and passes the editor's own
    // resizes back to the host as requests: the editor takes any size, then asks for its shape.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_LV2);
    KnurlProcessor lv2;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    KnurlEditor editor (lv2);

    editor.setBoundsConstrained ({ 0, 0, 1000, 600 });
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 1000, 600)) << "the host's size, as it came";
    EXPECT_FLOAT_EQ (editor.getScale(), 600.0f / 475.0f);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (700);
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 707, 600));
    EXPECT_FLOAT_EQ (canvasIn (editor).getX(), 0.0f);

    // Below the smallest zoom it asks for the smallest window; above the largest, for the largest.
    editor.setBoundsConstrained ({ 0, 0, 200, 150 });
    juce::MessageManager::getInstance()->runDispatchLoopUntil (700);
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 420, 356));
    editor.setBoundsConstrained ({ 0, 0, 3000, 2000 });
    juce::MessageManager::getInstance()->runDispatchLoopUntil (700);
    EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 1120, 950));

    // Other formats leave the window to the host: VST3 hosts learn the shape from the constrainer.
    const auto vst3 = open();
    vst3->setSize (1000, 600);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (700);
    EXPECT_EQ (vst3->getBounds(), juce::Rectangle<int> (0, 0, 1000, 600));
    ASSERT_NE (vst3->getConstrainer(), nullptr);
    EXPECT_NEAR (vst3->getConstrainer()->getFixedAspectRatio(), 560.0 / 475.0, 1e-9);
}

TEST_F (Editor, UndoAndRedoKeys)
{
    const auto editor = open();
    processor.history.tick(); // the baseline, as the processor's first timer tick would store it

    processor.noteEdit();
    setGain (6.0f);

    const juce::KeyPress plainZ ('z', juce::ModifierKeys::noModifiers, 'z');
    const juce::KeyPress altZ ('z', juce::ModifierKeys::altModifier, 'z');
    const juce::KeyPress undo ('z', juce::ModifierKeys::commandModifier, 'z');
    const juce::KeyPress redo ('Z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 'Z');
    const juce::KeyPress ctrlY ('y', juce::ModifierKeys::commandModifier, 'y');

    EXPECT_FALSE (editor->keyPressed (plainZ));
    EXPECT_FALSE (editor->keyPressed (altZ));
    EXPECT_FALSE (editor->keyPressed (ctrlY));
    EXPECT_FLOAT_EQ (gain(), 6.0f);

    // The pending edit becomes a step first, and is the one undone.
    EXPECT_TRUE (editor->keyPressed (undo));
    EXPECT_FLOAT_EQ (gain(), 0.0f);
    EXPECT_TRUE (editor->keyPressed (redo));
    EXPECT_FLOAT_EQ (gain(), 6.0f);

    // Nothing left to redo: still handled, nothing changes.
    EXPECT_TRUE (editor->keyPressed (redo));
    EXPECT_FLOAT_EQ (gain(), 6.0f);
    EXPECT_TRUE (editor->keyPressed (undo));
    EXPECT_TRUE (editor->keyPressed (undo));
    EXPECT_FLOAT_EQ (gain(), 0.0f);

    // Undo never touches the editor's own settings.
    editor->setSize (840, 713);
    EXPECT_TRUE (editor->keyPressed (redo));
    EXPECT_EQ (zoom(), juce::var (150));
}

TEST_F (Editor, TimerTicksTheFaceAndClosingSwitchesListenOff)
{
    auto editor = open();
    knurl::AudioThreadStandIn (processor.chain).setPeaks (0.5f, 0.25f);
    processor.listen = true;

    juce::MessageManager::getInstance()->runDispatchLoopUntil (150);
    EXPECT_EQ (processor.chain.view().takeInputPeak(), 0.0f) << "the tick takes the peaks";
    EXPECT_EQ (processor.chain.view().takeOutputPeak(), 0.0f);

    editor.reset();
    EXPECT_FALSE (processor.listen.load());
}

TEST_F (Editor, ASecondEditorJoinsTheSessionAndClosingEitherEndsIt)
{
    auto& service = kw::kit::telemetry::Service::shared().impl();
    ASSERT_FALSE (service.isSessionActive());
    const auto started = countEvents ("knurl_session_started"), ended = countEvents ("knurl_session_ended");

    auto first = open();
    EXPECT_TRUE (service.isSessionActive());
    const auto id = service.currentSessionId();
    EXPECT_EQ (countEvents ("knurl_session_started"), started + 1);

    KnurlProcessor other;
    auto second = std::make_unique<KnurlEditor> (other);
    EXPECT_EQ (service.currentSessionId(), id);
    EXPECT_EQ (countEvents ("knurl_session_started"), started + 1);

    first.reset();
    EXPECT_FALSE (service.isSessionActive());
    EXPECT_EQ (countEvents ("knurl_session_ended"), ended + 1);
    second.reset();
    EXPECT_EQ (countEvents ("knurl_session_ended"), ended + 1);
}

TEST_F (Editor, UsageEventsCarryTheVersionHostsSee)
{
    const auto started = countEvents ("knurl_session_started");
    const auto editor = open();
    ASSERT_EQ (countEvents ("knurl_session_started"), started + 1);
    juce::var last;
    for (const auto& e : kw::kit::telemetry::Service::shared().impl().pendingEvents())
        if (e["event"].toString() == "knurl_session_started")
            last = e;
    EXPECT_EQ (last["properties"]["product_version"].toString(), KNURL_PROJECT_VERSION);
}

TEST_F (Editor, AboutBoxOpensFromTheFaceAndCloses)
{
    const auto editor = open();
    auto& about = editor->getAboutBox();
    EXPECT_FALSE (about.isVisible());
    EXPECT_EQ (about.getBounds(), juce::Rectangle<int> (0, 0, 560, 475));
    EXPECT_EQ (about.getParentComponent(), editor->getFace().getParentComponent());

    ASSERT_TRUE (editor->getFace().onAbout != nullptr);
    editor->getFace().onAbout();
    EXPECT_TRUE (about.isVisible());

    ASSERT_TRUE (about.onClose != nullptr);
    EXPECT_TRUE (about.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (about.isVisible());
}
