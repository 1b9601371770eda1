// Parameter binding: the calls a control makes, in order, against the real processor's parameters.
#include "processor/PluginProcessor.h"
#include <kit/Bound.h>

#include <gtest/gtest.h>

#include <thread>

namespace
{
/** Records the edit notifications and what the host sees of the parameter, in one list. */
struct Recorder : kw::kit::EditListener, juce::AudioProcessorParameter::Listener
{
    std::vector<std::string> calls;

    void editBegan() override { calls.push_back ("editBegan"); }
    void noteEdit() override { calls.push_back ("noteEdit"); }
    void editEnded() override { calls.push_back ("editEnded"); }
    void parameterValueChanged (int, float) override { calls.push_back ("value"); }
    void parameterGestureChanged (int, bool starting) override { calls.push_back (starting ? "gestureBegin" : "gestureEnd"); }
};

struct Binding : ::testing::Test
{
    KnurlProcessor processor;
    Recorder log;
    int changes = 0;

    std::unique_ptr<kw::kit::Bound> bind (const char* paramId)
    {
        auto b = std::make_unique<kw::kit::Bound> (processor.parameters, log, paramId, [this] { ++changes; });
        b->parameter().addListener (&log);
        return b;
    }

    void TearDown() override
    {
        for (auto* p : processor.getParameters())
            p->removeListener (&log);
    }

    using Calls = std::vector<std::string>;
};
} // namespace

TEST_F (Binding, ConstructionReportsTheValueOnce)
{
    auto gain = bind ("gain");
    EXPECT_EQ (changes, 1);
    EXPECT_TRUE (log.calls.empty());
    EXPECT_FLOAT_EQ (gain->value(), 0.0f);
    EXPECT_FLOAT_EQ (gain->defaultValue(), 0.0f);
}

TEST_F (Binding, DragIsOneGestureAndEveryStepIsNoted)
{
    auto gain = bind ("gain");
    gain->dragBegin();
    gain->dragStep (5.0f);
    gain->dragStep (5.0f);  // no change: the host hears nothing, the history still hears the step
    gain->dragStep (50.0f); // clamped to the range's end
    gain->dragToDefault();  // a double click inside the drag
    gain->dragEnd();

    EXPECT_EQ (log.calls, (Calls { "editBegan", "gestureBegin", "value", "noteEdit", "noteEdit", "value", "noteEdit", "value",
                                   "noteEdit", "gestureEnd", "editEnded" }));
    EXPECT_FLOAT_EQ (gain->value(), 0.0f);
    EXPECT_EQ (changes, 1 + 3);
}

TEST_F (Binding, ClickNotesTheEditBeforeWritingOneGesture)
{
    auto softClip = bind ("softClip");
    softClip->set (1.0f);
    EXPECT_EQ (log.calls, (Calls { "noteEdit", "gestureBegin", "value", "gestureEnd" }));
    EXPECT_FLOAT_EQ (softClip->value(), 1.0f);

    log.calls.clear();
    softClip->set (1.0f);
    EXPECT_EQ (log.calls, (Calls { "noteEdit" }));

    auto mode = bind ("mode");
    log.calls.clear();
    mode->set (-3.0f); // a choice index below the list is clamped to the first tab
    EXPECT_FLOAT_EQ (mode->value(), 0.0f);
    EXPECT_EQ (log.calls, (Calls { "noteEdit", "gestureBegin", "value", "gestureEnd" }));
}

TEST_F (Binding, ClampUsesTheRangeInRealUnits)
{
    struct Case
    {
        const char* id;
        float in, out;
    };
    const Case cases[] = {
        { "mix", 500.0f, 100.0f },
        { "mix", -1.0f, 0.0f },
        { "gain", -20.0f, -12.0f },
        { "gain", 3.25f, 3.25f },
        { "detectLow", 1.0f, 20.0f },
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (bind (c.id)->clamp (c.in), c.out) << c.id << " " << c.in;
}

TEST_F (Binding, ChangesFromElsewhereRepaintWithoutAnEdit)
{
    auto gain = bind ("gain");
    auto* param = &gain->parameter();

    // On the message thread (an undo, a preset) the callback runs at once.
    param->setValueNotifyingHost (param->convertTo0to1 (3.0f));
    EXPECT_EQ (changes, 2);

    // Host automation on another thread arrives later, on the message thread.
    std::thread automation ([param] { param->setValueNotifyingHost (param->convertTo0to1 (-6.0f)); });
    automation.join();
    EXPECT_EQ (changes, 2);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_EQ (changes, 3);
    EXPECT_FLOAT_EQ (gain->value(), -6.0f);

    EXPECT_EQ (log.calls, (Calls { "value", "value" }));
}

TEST_F (Binding, NothingArrivesAfterDestruction)
{
    auto gain = bind ("gain");
    auto* param = &gain->parameter();
    param->removeListener (&log);
    gain.reset();

    param->setValueNotifyingHost (0.9f);
    std::thread automation ([param] { param->setValueNotifyingHost (0.1f); });
    automation.join();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (changes, 1);
}
