// The editor's controls seen from the parameter tree, its children and hit testing, and the
// timer's rate and refresh divisors.

#include "PluginEditorFixture.h"

#include <vector>

namespace
{
// Adds nothing to the fixture but a suite name. Tests that replace the processor in a loop reset
// the editor at the end of each round, so that no editor outlives the processor it was opened on.
class PluginEditorControlTest : public PluginEditorFixture
{
};

/** Counts a component's whole repaints: JUCE hands every repaint() to the cached image first.
    Repaints of a part are counted apart, with the area they cover. */
class RepaintCounter final : public juce::CachedComponentImage
{
public:
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        ++count;
        // Returning true lets JUCE carry the repaint on to the parent; false would end it here.
        // That is how a child's repaint also reaches a counter on the editor, as a part.
        return true;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        parts.add (area);
        return true;
    }
    void releaseResources() override {}

    int count = 0;
    // A list of rectangles holds the covered area, not the number of calls. It grows until the
    // test clears it.
    juce::RectangleList<int> parts;
};

//==============================================================================
TEST_F (PluginEditorControlTest, EachKnobMovesExactlyItsParameter)
{
    auto& e = open();
    const struct
    {
        const char* id;
        // A reference into the open editor, so the table is valid only while that editor exists.
        juce::Slider& slider;
        double value; // inside the parameter's range, on its step, not its default
    } cases[] = {
        { "gain", e.gainSlider.slider, 7.3 },
        { "threshold", e.thresholdSlider.slider, -9.4 },
        { "lookahead", e.lookaheadSlider.slider, 3.25 },
        { "clipsoft", e.clipsoftSlider.slider, 64.0 },
        { "knee", e.kneeSlider.slider, 1.75 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        // Taken again in each round, because earlier rounds leave their parameters changed: gain,
        // for one, ends at 6.3 and not at its default.
        auto expected = allParameters();
        expected[c.id] = (float) c.value;

        // Synchronous notification runs the slider's listeners before the call returns, so the
        // parameters can be read straight away.
        c.slider.setValue (c.value, juce::sendNotificationSync);

        // Compares the whole tree, so a knob that also moved another parameter fails. The
        // tolerance allows for the conversion between double and float.
        for (const auto& [id, value] : allParameters())
            EXPECT_NEAR (value, expected[id], 1e-4) << id;

        // And back: the host's change reaches this knob.
        setParameter (c.id, (float) c.value - 1.0f);
        EXPECT_NEAR (c.slider.getValue(), c.value - 1.0, 1e-4);
    }
}

TEST_F (PluginEditorControlTest, EachButtonFlipsExactlyItsParameters)
{
    const struct
    {
        const char* name;
        std::vector<std::pair<const char*, float>> before; // set through the tree first
        std::vector<std::pair<const char*, float>> after;  // every change that the click makes
    } cases[] = {
        { "autothresh", {}, { { "autothresh", 1.0f } } },
        { "oversamp", {}, { { "oversamp", 0.0f } } },
        { "compress", {}, { { "compress", 0.0f } } },
        { "clipon", {}, { { "clipon", 0.0f } } },
        { "bypass", {}, { { "bypass", 1.0f } } },
        { "match", {}, { { "match", 1.0f }, { "unmatch", 0.0f } } },
        { "unmatch", { { "match", 1.0f } }, { { "unmatch", 1.0f }, { "match", 0.0f } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Starts from default values, since the expected results in the table are flips of the
        // defaults except where the before list changes them.
        processor = std::make_unique<TavimoLimiterAudioProcessor>();
        for (const auto& [id, value] : c.before)
            setParameter (id, value);

        // Opened after the preset values are in place, so the buttons start from them.
        auto& e = open();
        const std::map<juce::String, juce::Button*> buttons { { "autothresh", &e.autothreshButton.button }, { "oversamp", &e.oversampButton.button }, { "compress", &e.compressButton.button }, { "clipon", &e.cliponButton.button }, { "bypass", &e.bypassButton.button }, { "match", &e.matchButton.button }, { "unmatch", &e.unmatchButton.button } };
        auto* button = buttons.at (c.name);

        // Taken once the editor is open, so what is compared is the effect of the click and not of
        // opening. Clicking match or unmatch must change both parameters: one goes on, the other
        // off.
        auto expected = allParameters();
        for (const auto& [id, value] : c.after)
            expected[id] = value;

        // triggerClick only posts a message; the click happens when the messages are pumped, and
        // the values must not be read before that.
        button->triggerClick();
        pumpMessages();

        for (const auto& [id, value] : allParameters())
            EXPECT_EQ (value, expected[id]) << id;

        editor.reset();
    }
}

TEST_F (PluginEditorControlTest, ChildrenAreAddedInTheirOrder)
{
    auto& e = open();
    const juce::Component* const expected[] = {
        &e.autothreshButton.button,
        &e.oversampButton.button,
        &e.matchButton.button,
        &e.unmatchButton.button,
        &e.compressButton.button,
        &e.cliponButton.button,
        &e.bypassButton.button,
        &e.gainSlider.slider,
        &e.thresholdSlider.slider,
        &e.lookaheadSlider.slider,
        &e.kneeSlider.slider,
        &e.clipsoftSlider.slider,
        &e.clipCurveDisplay,
        &e.inputDisplay,
        &e.outputDisplay,
        &e.matchedDisplay,
    };

    // Back to front: each child went in front of those before it.
    ASSERT_EQ (e.getNumChildComponents(), (int) std::size (expected));
    // Index 0 is the rearmost child. The count is asserted first, which keeps the index inside the
    // expected array.
    for (int i = 0; i < e.getNumChildComponents(); ++i)
        EXPECT_EQ (e.getChildComponent (i), expected[i]) << "child " << i;
}

TEST_F (PluginEditorControlTest, APressGoesToTheVisibleChildUnderItElseToTheEditor)
{
    for (const bool on : { true, false })
    {
        SCOPED_TRACE (on ? "compress and clipon on" : "compress and clipon off");
        processor = std::make_unique<TavimoLimiterAudioProcessor>();
        setParameter ("compress", on ? 1.0f : 0.0f);
        setParameter ("clipon", on ? 1.0f : 0.0f);
        auto& e = open();
        // getComponentAt finds nothing in an invisible component, so without this the hit tests
        // would return null.
        e.setVisible (true);

        const struct
        {
            const char* name;
            juce::Point<int> at;
            juce::Component* visibleTarget; // the target while the switches are on
            juce::Component* hiddenTarget;  // and while they are off
        } cases[] = {
            { "gain knob", { 571, 41 }, &e.gainSlider.slider, &e.gainSlider.slider },
            { "threshold knob", { 636, 41 }, &e.thresholdSlider.slider, &e.thresholdSlider.slider },
            { "timing knob", { 190, 224 }, &e.lookaheadSlider.slider, &e },
            { "knee knob", { 305, 224 }, &e.kneeSlider.slider, &e },
            { "clipper knob", { 450, 224 }, &e.clipsoftSlider.slider, &e },
            { "curve view", { 520, 210 }, &e.clipCurveDisplay, &e },
            { "O/S button", { 29, 216 }, &e.oversampButton.button, &e.oversampButton.button },
            { "Auto button", { 688, 48 }, &e.autothreshButton.button, &e.autothreshButton.button },
            { "input read-out", { 660, 200 }, &e.inputDisplay, &e.inputDisplay },
            { "matched read-out", { 660, 218 }, &e.matchedDisplay, &e.matchedDisplay },
            { "output read-out", { 660, 237 }, &e.outputDisplay, &e.outputDisplay },
            { "caption left of the read-outs", { 600, 235 }, &e, &e },
            { "background", { 300, 120 }, &e, &e },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            // Returns the deepest component at the point, which may be a part inside a slider. The
            // loop then climbs until it reaches a direct child of the editor, the editor itself or
            // null.
            auto* target = e.getComponentAt (c.at);
            // A knob's own parts count as the knob.
            while (target != nullptr && target != &e && target->getParentComponent() != &e)
                target = target->getParentComponent();
            EXPECT_EQ (target, on ? c.visibleTarget : c.hiddenTarget);
        }

        editor.reset();
    }
}

//==============================================================================
TEST_F (PluginEditorControlTest, TheConstructorStartsTheTimerAtSixtyHertz)
{
    auto& e = open();
    // The timer base is private; a C-style cast reaches it without a hook in the editor.
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wold-style-cast")
    const auto& timer = (const juce::Timer&) e;
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
    EXPECT_TRUE (timer.isTimerRunning());
    // The interval is in whole milliseconds: 1000 / 60 is 16.67 and is cut to 16.
    EXPECT_EQ (timer.getTimerInterval(), 16);
    EXPECT_EQ (e.timerRate, 60);
}

TEST_F (PluginEditorControlTest, ReadOutsRefreshEveryFourthTickAndTheCurveEveryTwelfth)
{
    for (const bool bypassed : { false, true })
    {
        SCOPED_TRACE (bypassed ? "bypassed" : "not bypassed");
        processor = std::make_unique<TavimoLimiterAudioProcessor>();
        setParameter ("bypass", bypassed ? 1.0f : 0.0f);
        auto& e = open();
        e.setVisible (true);

        // Each component owns its counter.
        const auto counterOn = [] (juce::Component& component) -> const RepaintCounter&
        {
            // The component takes ownership of the counter, so the returned reference dies with
            // the component, or when another cached image is set.
            auto* counter = new RepaintCounter();
            component.setCachedComponentImage (counter);
            return *counter;
        };
        // Installed after setVisible, so the repaint caused by showing the editor is not counted.
        // The cast is needed because the test clears the editor's parts after each tick; the other
        // counters are just read.
        auto& editorCount = const_cast<RepaintCounter&> (counterOn (e));
        const auto& inputCount = counterOn (e.inputDisplay);
        const auto& outputCount = counterOn (e.outputDisplay);
        const auto& matchedCount = counterOn (e.matchedDisplay);
        const auto& curveCount = counterOn (e.clipCurveDisplay);

        // The same draws as the editor's: which read-out each refresh picks is known.
        constexpr juce::int64 seed = 8392829;
        e.random.setSeed (seed);
        // A second generator with the same seed gives the same sequence. The two stay in step as
        // long as the editor draws one float per read-out refresh and none in between.
        juce::Random draws (seed);

        // Fifty ticks cover 13 read-out refreshes (0, 4, up to 48) and 5 curve refreshes (0, 12,
        // 24, 36 and 48).
        for (int tick = 0; tick < 50; ++tick)
        {
            SCOPED_TRACE ("tick " + juce::String (tick));
            const int before[] = { editorCount.count, inputCount.count, outputCount.count, matchedCount.count, curveCount.count };
            // Called directly. No messages are pumped inside the loop, so the real timer cannot
            // add ticks of its own.
            e.timerCallback();

            int expectedInput = 0, expectedOutput = 0, expectedMatched = 0;
            if (tick % 4 == 0)
            {
                // For example, 0.2 picks the input, 0.5 the matched and 0.8 the output read-out;
                // when bypassed, 0.5 and 0.8 both refresh output and matched together. The lower
                // bound is compared as float and the upper one as double, which matters for a draw
                // right at a bound.
                const float v = draws.nextFloat();
                if (v <= 0.3333f)
                    expectedInput = 1;
                else if (bypassed)
                    expectedOutput = expectedMatched = 1;
                else if ((double) v > 0.6666)
                    expectedOutput = 1;
                else
                    expectedMatched = 1;
            }

            // The editor's own surface is repainted where it changed: all of it on the first
            // tick, and nothing while the history, the band and the switches stay as they are
            // (a repainted read-out or curve view passes its own area on to the editor).
            if (tick == 0)
            {
                EXPECT_TRUE (editorCount.count - before[0] == 1 || editorCount.parts.containsRectangle (e.getLocalBounds())) << "the whole editor first";
            }
            else
            {
                // Child bounds are in the editor's coordinates, like the parts its counter
                // collects, so the two can be compared directly.
                juce::RectangleList<int> children;
                for (auto* child : std::initializer_list<juce::Component*> { &e.inputDisplay, &e.outputDisplay, &e.matchedDisplay, &e.clipCurveDisplay })
                    children.add (child->getBounds());

                EXPECT_EQ (editorCount.count, before[0]) << "nothing changed";
                for (const auto& part : editorCount.parts)
                    EXPECT_TRUE (children.containsRectangle (part)) << "nothing changed, but " << part.toString();
            }

            // Leaves the next tick with just its own parts. The counts need no reset, as they are
            // compared with the snapshot taken before the tick.
            editorCount.parts.clear();
            EXPECT_EQ (inputCount.count - before[1], expectedInput);
            EXPECT_EQ (outputCount.count - before[2], expectedOutput);
            EXPECT_EQ (matchedCount.count - before[3], expectedMatched);
            EXPECT_EQ (curveCount.count - before[4], tick % 12 == 0 ? 1 : 0);
        }

        editor.reset();
    }
}
} // namespace
