// The whole editor on a real processor, in process: controls, layout, interaction, the timer's
// poll and the editor's own painting. Nothing opens a window; paint goes into images.

#include "EditorTestSupport.h"
#include "TavimoLimiterAudioProcessor.h"
#include "TavimoLimiterAudioProcessorEditor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace EditorTestSupport;

namespace
{
// The zones for presses in the lower right corner start at different rows on the two platforms.
const bool macOS = TAVIMO_EDITOR_MACOS != 0;

// Tests call the editor's handlers and its timer callback themselves, so nothing depends on real
// mouse input or on timing, apart from posted messages, which need pumpMessages().
class PluginEditorTest : public testing::Test
{
protected:
    void setParameter (const juce::String& id, float value)
    {
        auto* parameter = processor->parameterState.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        // Goes the way a host's change goes, so an open editor reacts through its attachments.
        // Tests on the message thread see the result at once, without pumping.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    float parameter (const juce::String& id) const
    {
        return processor->parameterState.getRawParameterValue (id)->load();
    }

    TavimoLimiterAudioProcessorEditor& open()
    {
        editor = std::make_unique<TavimoLimiterAudioProcessorEditor> (*processor, processor->parameterState);
        return *editor;
    }

    /** Lets the clicks that buttons post and the read-outs' change messages arrive. */
    static void pumpMessages()
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    }

    static juce::MouseEvent pressAt (juce::Component& component, int x, int y)
    {
        const juce::Point<float> position ((float) x, (float) y);
        // A single left click without dragging, with the position relative to the component. Tests
        // pass it straight to a handler, so no lookup decides which component is hit; moves and
        // exits use the same event.
        return { juce::Desktop::getInstance().getMainMouseSource(), position, juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component, juce::Time::getCurrentTime(), position, juce::Time::getCurrentTime(), 1, false };
    }

    /** The editor's own surface, without its children. */
    juce::Image paintEditor()
    {
        auto image = blankImage (720, 250);
        juce::Graphics g (image);
        editor->paint (g);
        return image;
    }

    static juce::Image paintDisplay (DigiDisplay& display)
    {
        // Sized like the display itself, so two displays can be compared only if their sizes
        // agree.
        auto image = blankImage (display.getWidth(), display.getHeight());
        juce::Graphics g (image);
        display.paint (g);
        return image;
    }

    /** Whether a read-out shows a text: compared with a fresh display that is given it. */
    static bool shows (DigiDisplay& display, const juce::String& text)
    {
        // Size and dimming change the pixels as well, so the reference takes both from the display
        // under test. The result then depends on the text alone, and dimming is checked separately
        // through its flag.
        DigiDisplay reference;
        reference.setSize (display.getWidth(), display.getHeight());
        reference.setText (text);
        reference.dimmed = display.dimmed;
        return samePixels (paintDisplay (display), paintDisplay (reference));
    }

    void fillHistory (float maxL, float minL, float maxR, float minR)
    {
        // Every slot gets the same values, so neither the ring index nor the order of reading
        // matters to the picture.
        for (int i = 0; i < TavimoLimiterAudioProcessor::historySize; ++i)
        {
            processor->historyMaxL[(size_t) i] = maxL;
            processor->historyMinL[(size_t) i] = minL;
            processor->historyMaxR[(size_t) i] = maxR;
            processor->historyMinR[(size_t) i] = minR;
        }
    }

    void setChannels (int channels)
    {
        processor->numChannels = channels;
        // The editor reads numChannels only when this is set, and its next tick clears it again.
        processor->channelsChanged = 1;
    }

    // The editor is declared after the processor it refers to, and is therefore destroyed first.
    std::unique_ptr<TavimoLimiterAudioProcessor> processor = std::make_unique<TavimoLimiterAudioProcessor>();
    std::unique_ptr<TavimoLimiterAudioProcessorEditor> editor;
};

//==============================================================================
TEST_F (PluginEditorTest, PlacesEveryComponentAtItsRectangle)
{
    auto& e = open();
    // The rectangles below hold for this size, so any other size ends the test.
    ASSERT_EQ (e.getBounds(), juce::Rectangle<int> (0, 0, 720, 250));

    const struct
    {
        const char* name;
        // A reference into the open editor, so the table must not be used after the editor is
        // reset.
        juce::Component& component;
        juce::Rectangle<int> bounds;
    } cases[] = {
        { "clipCurveDisplay", e.clipCurveDisplay, { 484, 194, 64, 36 } },
        { "gainSlider", e.gainSlider.slider, { 532, 2, 79, 79 } },
        { "thresholdSlider", e.thresholdSlider.slider, { 597, 2, 79, 79 } },
        { "lookaheadSlider", e.lookaheadSlider.slider, { 151, 185, 79, 79 } },
        { "kneeSlider", e.kneeSlider.slider, { 266, 185, 79, 79 } },
        { "clipsoftSlider", e.clipsoftSlider.slider, { 411, 185, 79, 79 } },
        { "oversampButton", e.oversampButton.button, { 13, 206, 32, 20 } },
        { "compressButton", e.compressButton.button, { 82, 206, 72, 20 } },
        { "cliponButton", e.cliponButton.button, { 379, 206, 36, 20 } },
        { "autothreshButton", e.autothreshButton.button, { 669, 38, 39, 20 } },
        { "inputDisplay", e.inputDisplay, { 635, 192, 50, 16 } },
        { "matchedDisplay", e.matchedDisplay, { 635, 210, 50, 16 } },
        { "outputDisplay", e.outputDisplay, { 635, 229, 50, 16 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (c.component.getBounds(), c.bounds);
        EXPECT_EQ (c.component.getParentComponent(), &e);
    }

    // These have no area and are not visible, yet they remain children of the editor: presses on
    // the background and on the read-outs work by clicking them.
    for (auto* hidden : { &e.bypassButton.button, &e.matchButton.button, &e.unmatchButton.button })
    {
        SCOPED_TRACE (hidden->getButtonText());
        EXPECT_TRUE (hidden->getBounds().isEmpty());
        EXPECT_FALSE (hidden->isVisible());
        EXPECT_EQ (hidden->getParentComponent(), &e);
    }
}

TEST_F (PluginEditorTest, KnobsAndCurveViewFollowCompressorAndClipper)
{
    for (const bool compress : { false, true })
    {
        for (const bool clip : { false, true })
        {
            SCOPED_TRACE (juce::String ("compress ") + (compress ? "on" : "off") + ", clipon " + (clip ? "on" : "off"));
            // All four starting states get a new processor and a new editor, which tests what the
            // constructor shows and not only what later changes do.
            processor = std::make_unique<TavimoLimiterAudioProcessor>();
            setParameter ("compress", compress ? 1.0f : 0.0f);
            setParameter ("clipon", clip ? 1.0f : 0.0f);
            auto& e = open();

            // Takes the expected state as arguments, because the switches move away from the
            // loop's values and back again. Gain and threshold have to stay visible throughout.
            const auto check = [&] (bool compressing, bool clipping)
            {
                EXPECT_EQ (e.lookaheadSlider.slider.isVisible(), compressing);
                EXPECT_EQ (e.kneeSlider.slider.isVisible(), compressing);
                EXPECT_EQ (e.clipsoftSlider.slider.isVisible(), clipping);
                EXPECT_EQ (e.clipCurveDisplay.isVisible(), clipping);
                EXPECT_TRUE (e.gainSlider.slider.isVisible() && e.thresholdSlider.slider.isVisible());
            };

            check (compress, clip);

            // From the host, through the attachments...
            setParameter ("compress", compress ? 0.0f : 1.0f);
            // No pumping before this check: a change from the host has to show at once.
            check (! compress, clip);
            setParameter ("clipon", clip ? 0.0f : 1.0f);
            check (! compress, ! clip);

            // ...and from the user's clicks on the visible buttons.
            e.compressButton.button.triggerClick();
            // Both switches were reversed from the host, so one click on each brings back the
            // starting state. From both off, the host turns both on and the clicks turn both off
            // again.
            e.cliponButton.button.triggerClick();
            // triggerClick() only posts the click, so the checks have to wait for the message
            // loop.
            pumpMessages();
            check (compress, clip);
            EXPECT_EQ (parameter ("compress"), compress ? 1.0f : 0.0f);
            EXPECT_EQ (parameter ("clipon"), clip ? 1.0f : 0.0f);
            editor.reset();
        }
    }
}

TEST_F (PluginEditorTest, OpeningWithMatchAndUnmatchBothOnLeavesMatchOff)
{
    // Both are set while no editor exists, so it is the opening that has to settle the conflict,
    // in favour of unmatch.
    setParameter ("match", 1.0f);
    setParameter ("unmatch", 1.0f);
    auto& e = open();

    EXPECT_EQ (parameter ("match"), 0.0f);
    EXPECT_EQ (parameter ("unmatch"), 1.0f);
    EXPECT_EQ (e.outputDisplay.dimmed, 0);
    EXPECT_EQ (e.matchedDisplay.dimmed, 1);
}

TEST_F (PluginEditorTest, OpeningDimsTheReadOutOfTheOutputNotChosen)
{
    const struct
    {
        float match, unmatch;
        // The chosen output's read-out stays bright and the other one is dimmed. With neither
        // chosen, both stay bright.
        int outputDimmed, matchedDimmed;
    } cases[] = { { 1.0f, 0.0f, 1, 0 }, { 0.0f, 1.0f, 0, 1 }, { 0.0f, 0.0f, 0, 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("match ") + juce::String (c.match) + ", unmatch " + juce::String (c.unmatch));
        processor = std::make_unique<TavimoLimiterAudioProcessor>();
        setParameter ("match", c.match);
        setParameter ("unmatch", c.unmatch);
        auto& e = open();
        EXPECT_EQ (e.outputDisplay.dimmed, c.outputDimmed);
        EXPECT_EQ (e.matchedDisplay.dimmed, c.matchedDimmed);
        editor.reset();
    }
}

TEST_F (PluginEditorTest, OpeningBypassedShowsNotAvailableUntilBypassGoesOff)
{
    setParameter ("bypass", 1.0f);
    // Figures that differ from their rounded form: -14.24 becomes -14.2 and -9.96 becomes -10.0.
    // They must not appear while bypass is on.
    processor->outputLufs = -14.24f;
    processor->matchedLufs = -9.96f;
    auto& e = open();

    EXPECT_TRUE (shows (e.outputDisplay, "N/A"));
    EXPECT_TRUE (shows (e.matchedDisplay, "N/A"));

    // A fixed seed makes the random choice of read-out the same in every run. Forty ticks give ten
    // refreshes, any of which could overwrite the N/A by mistake.
    e.random.setSeed (8392829);
    for (int tick = 0; tick < 40; ++tick)
        e.timerCallback();

    EXPECT_TRUE (shows (e.outputDisplay, "N/A"));
    EXPECT_TRUE (shows (e.matchedDisplay, "N/A"));
    EXPECT_TRUE (shows (e.inputDisplay, "-20.0")) << "the input read-out keeps its numbers";

    // No tick follows, so the numbers have to come from the parameter change itself and not from
    // the next refresh.
    setParameter ("bypass", 0.0f);
    EXPECT_TRUE (shows (e.outputDisplay, "-14.2")) << "written at once, one decimal place";
    EXPECT_TRUE (shows (e.matchedDisplay, "-10.0"));
}

//==============================================================================
struct ZoneCase
{
    int x, y;
    const char* clicked; // the hidden button's parameter that the press toggles on
};

std::vector<ZoneCase> zoneCases()
{
    // Left of column 548 a press means bypass at the heights tried here, even beside the
    // read-outs' rows. The bottom right corner means unmatch on both platforms.
    std::vector<ZoneCase> cases { { 547, 249, "bypass" }, { 547, 210, "bypass" }, { 547, 100, "bypass" }, { 100, 240, "bypass" }, { 719, 249, "unmatch" } };

    if (macOS)
        cases.insert (cases.end(), { { 548, 212, "bypass" }, { 548, 213, "match" }, { 548, 232, "match" }, { 548, 233, "unmatch" }, { 700, 222, "match" }, { 700, 212, "bypass" } });
    else
        cases.insert (cases.end(), { { 548, 202, "bypass" }, { 548, 203, "match" }, { 548, 222, "match" }, { 548, 223, "unmatch" }, { 700, 232, "unmatch" }, { 700, 202, "bypass" } });

    return cases;
}

TEST_F (PluginEditorTest, PressesOnTheBackgroundClickTheHiddenButtonOfTheirZone)
{
    for (const auto& c : zoneCases())
    {
        SCOPED_TRACE (juce::String ("press at ") + juce::String (c.x) + ", " + juce::String (c.y));
        processor = std::make_unique<TavimoLimiterAudioProcessor>();
        const juce::String clicked (c.clicked);

        // Start from the state in which the expected click changes something.
        setParameter ("match", clicked == "unmatch" ? 1.0f : 0.0f);
        // For an expected unmatch the test starts with match on, otherwise the click would change
        // nothing and prove nothing. Bypass and match cases start with unmatch on.
        setParameter ("unmatch", clicked == "unmatch" ? 0.0f : 1.0f);
        auto& e = open();

        e.mouseDown (pressAt (e, c.x, c.y));
        // Shows that the handler returns before the button has acted, which is why a test that
        // leaves out the pumping would still see the old values.
        EXPECT_EQ (parameter ("bypass"), 0.0f) << "the click is posted, not made at once";
        pumpMessages();

        EXPECT_EQ (parameter ("bypass"), clicked == "bypass" ? 1.0f : 0.0f);
        EXPECT_EQ (parameter ("match"), clicked == "match" ? 1.0f : 0.0f);
        // Match and unmatch exclude each other, so a click on match also turns unmatch off. A
        // bypass press leaves unmatch on, as it was at the start.
        EXPECT_EQ (parameter ("unmatch"), clicked == "match" ? 0.0f : 1.0f);
        editor.reset();
    }
}

TEST_F (PluginEditorTest, APressOnTheBackgroundTogglesBypassEachTime)
{
    auto& e = open();

    // The third press shows that the second one really returned to the starting state and left
    // nothing behind.
    for (const float expected : { 1.0f, 0.0f, 1.0f })
    {
        e.mouseDown (pressAt (e, 300, 120));
        pumpMessages();
        EXPECT_EQ (parameter ("bypass"), expected);
    }
}

TEST_F (PluginEditorTest, PressesOnTheLowerReadOutsChooseTheirOutput)
{
    auto& e = open();
    // The test relies on unmatch being the default, as the first press must have something to
    // change.
    ASSERT_EQ (parameter ("unmatch"), 1.0f);

    e.matchedDisplay.mouseDown (pressAt (e.matchedDisplay, 10, 5));
    pumpMessages();
    // The loop runs twice to leave time for a click that is posted while the read-out's own change
    // message is being handled.
    pumpMessages();
    EXPECT_EQ (parameter ("match"), 1.0f);
    EXPECT_EQ (parameter ("unmatch"), 0.0f);
    EXPECT_EQ (e.outputDisplay.dimmed, 1);
    EXPECT_EQ (e.matchedDisplay.dimmed, 0);

    // Again on the chosen one: no change, the same flags.
    e.matchedDisplay.mouseDown (pressAt (e.matchedDisplay, 10, 5));
    pumpMessages();
    pumpMessages();
    // The two outputs behave as a choice and not as toggles, so a second press must not switch
    // match off.
    EXPECT_EQ (parameter ("match"), 1.0f);
    EXPECT_EQ (e.outputDisplay.dimmed, 1);

    e.outputDisplay.mouseDown (pressAt (e.outputDisplay, 10, 5));
    pumpMessages();
    pumpMessages();
    EXPECT_EQ (parameter ("match"), 0.0f);
    EXPECT_EQ (parameter ("unmatch"), 1.0f);
    EXPECT_EQ (e.outputDisplay.dimmed, 0);
    EXPECT_EQ (e.matchedDisplay.dimmed, 1);

    // The input read-out and the curve view take their presses and do nothing with them.
    e.inputDisplay.mouseDown (pressAt (e.inputDisplay, 10, 5));
    e.clipCurveDisplay.mouseDown (pressAt (e.clipCurveDisplay, 10, 5));
    // Pumped so that a click posted by mistake would arrive before the parameters are checked.
    pumpMessages();
    EXPECT_EQ (parameter ("match"), 0.0f);
    EXPECT_EQ (parameter ("unmatch"), 1.0f);
    EXPECT_EQ (parameter ("bypass"), 0.0f);
}

TEST_F (PluginEditorTest, HoverFlagIsSetOnlyByMovesOverTheBackground)
{
    // The handlers are called directly, so this covers the flag alone; how the flag affects the
    // picture is tested with the hover panel.
    auto& e = open();
    EXPECT_EQ (e.hovered, 0);
    e.mouseMove (pressAt (e, 300, 120));
    EXPECT_EQ (e.hovered, 1);
    e.mouseExit (pressAt (e, 300, 120));
    EXPECT_EQ (e.hovered, 0);
}

//==============================================================================
TEST_F (PluginEditorTest, TimerWritesTheHoverTextsAndTheReadOuts)
{
    // The figures are picked so that rounding to one decimal place shows: -11.04 gives -11.0 and
    // -12.06 gives -12.1.
    processor->cpuLoad = 0.0123f;
    processor->inputLufs = -11.04f;
    processor->outputLufs = -12.06f;
    processor->matchedLufs = -13.0f;
    auto& e = open();

    e.timerCallback();
    // No audio has been processed, so the peak holds are still at their starting value of -200 dB.
    EXPECT_EQ (e.peakInText, "Peak in:  -200.0dBFS");
    EXPECT_EQ (e.peakOutText, "Peak out: -200.0dBFS");
    EXPECT_EQ (e.cpuText, "DSP: 1.23% CPU core");

    processor->inputPeak.peakHoldDb = -3.04f;
    processor->outputPeak.peakHoldDb = -0.26f;
    // One more tick is enough for the new peaks, as the hover texts are renewed on each tick and
    // not on every fourth like the read-outs.
    e.timerCallback();
    EXPECT_EQ (e.peakInText, "Peak in:  -3.0dBFS");
    EXPECT_EQ (e.peakOutText, "Peak out: -0.3dBFS");

    // A refresh every 4th tick, of one read-out picked at random: after enough of them each
    // shows its own figure.
    e.random.setSeed (8392829);
    // Two hundred ticks give 50 refreshes for three read-outs, so it is very unlikely that one is
    // left out, and the fixed seed makes the outcome the same each time.
    for (int tick = 0; tick < 200; ++tick)
        e.timerCallback();

    EXPECT_TRUE (shows (e.inputDisplay, "-11.0"));
    EXPECT_TRUE (shows (e.outputDisplay, "-12.1"));
    EXPECT_TRUE (shows (e.matchedDisplay, "-13.0"));
    EXPECT_EQ (e.clipCurveDisplay.table, processor->limiter.softClipTable.data());
    // Two single ticks and the 200 of the loop; the counter is not reset when a refresh takes
    // place.
    EXPECT_EQ (e.tickCount, 202);
}

TEST_F (PluginEditorTest, ThresholdBandFollowsTheParameterOrTheAutomaticThreshold)
{
    // With the automatic threshold on, the line is the limiter's threshold plus the larger offset
    // of the channels in use. In stereo, -10 with offsets -3 and -1 gives -11; in mono the second
    // offset is ignored and the result is -13. The manual cases carry other limiter values to show
    // that these are not used.
    const struct
    {
        const char* name;
        int channels;
        int autoOn;
        float parameterDb, limiterDb, offset0Db, offset1Db;
        double lineDb; // where the band's edges belong
    } cases[] = {
        { "manual, stereo", 2, 0, -6.0f, -20.0f, -3.0f, -1.0f, -6.0 },
        { "manual, mono", 1, 0, -12.5f, -20.0f, -3.0f, -1.0f, -12.5 },
        { "auto, stereo, louder second channel", 2, 1, -6.0f, -10.0f, -3.0f, -1.0f, -11.0 },
        { "auto, stereo, louder first channel", 2, 1, -6.0f, -10.0f, -2.0f, -7.0f, -12.0 },
        { "auto, mono uses the first channel only", 1, 1, -6.0f, -10.0f, -3.0f, -1.0f, -13.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        processor = std::make_unique<TavimoLimiterAudioProcessor>();
        auto& e = open();
        setChannels (c.channels);
        processor->thresholdDb = c.parameterDb;
        processor->limiter.autoThresholdOn = c.autoOn;
        processor->limiter.thresholdDb = c.limiterDb;
        processor->limiter.autoThresholdOffsetDb[0] = c.offset0Db;
        processor->limiter.autoThresholdOffsetDb[1] = c.offset1Db;

        e.timerCallback();
        EXPECT_EQ (e.numChannels, c.channels);
        // The tick that takes over the channel count also clears the report, so the same change is
        // not handled twice.
        EXPECT_EQ (processor->channelsChanged.load(), 0);
        // Decibels become a linear gain here; -6 dB, for instance, gives about 0.5012.
        EXPECT_NEAR (e.thresholdGain, std::pow (10.0, c.lineDb / 20.0), 1e-6);
        editor.reset();
    }
}

TEST_F (PluginEditorTest, ATickDuringTheHistoryWriteLeavesThePerTickBlockAlone)
{
    auto& e = open();
    processor->thresholdDb = -6.0f;
    processor->historyIndex = 123;
    // Stands for the processor being in the middle of a history write. The editor must not wait
    // for it, but skip the block and try again on the next tick.
    processor->historyWriting = 1;

    e.timerCallback();
    EXPECT_EQ (e.ringMaxL, nullptr);
    EXPECT_EQ (e.ringMinR, nullptr);
    EXPECT_EQ (e.ringIndex, 0);
    // Still the starting value, although thresholdDb already says -6: the threshold belongs to the
    // skipped block as well.
    EXPECT_EQ (e.thresholdGain, 1.0f);
    EXPECT_TRUE (e.cpuText.isEmpty() && e.peakInText.isEmpty() && e.peakOutText.isEmpty());
    EXPECT_EQ (e.clipCurveDisplay.table, processor->limiter.softClipTable.data()) << "the curve view's step still runs";
    EXPECT_EQ (e.tickCount, 1);

    // Once the write is over, a single tick brings everything up to date, so a skipped tick loses
    // nothing but time.
    processor->historyWriting = 0;
    e.timerCallback();
    EXPECT_EQ (e.ringMaxL, processor->historyMaxL.data());
    EXPECT_EQ (e.ringMaxR, processor->historyMaxR.data());
    EXPECT_EQ (e.ringMinL, processor->historyMinL.data());
    EXPECT_EQ (e.ringMinR, processor->historyMinR.data());
    EXPECT_EQ (e.ringIndex, 123);
    EXPECT_NEAR (e.thresholdGain, 0.501187, 1e-6);
    EXPECT_FALSE (e.cpuText.isEmpty());
}

TEST_F (PluginEditorTest, ChannelCountFollowsOnlyAReportedChange)
{
    // The count is changed without raising channelsChanged, which the editor has to ignore both on
    // opening and on a tick.
    processor->numChannels = 1;
    auto& e = open();
    EXPECT_EQ (e.numChannels, 2) << "the input bus, until the processor reports";
    e.timerCallback();
    EXPECT_EQ (e.numChannels, 2);
    // The count was already 1; the flag alone makes the next tick take it over.
    processor->channelsChanged = 1;
    e.timerCallback();
    EXPECT_EQ (e.numChannels, 1);
}

TEST_F (PluginEditorTest, PaintClearsTheReadingFlagOnlyWhenItDrewTheHistory)
{
    auto& e = open();

    // Before the first tick there are no rings to read, and the flag is not touched.
    processor->historyReading = 1;
    // The flag is raised by hand beforehand, so a paint that cleared it without having read
    // anything would be noticed.
    paintEditor();
    EXPECT_EQ (processor->historyReading.load(), 1);

    processor->historyReading = 0;
    e.timerCallback();
    // Only the state after painting shows here. That the flag is 1 while the history is drawn is
    // checked by the FillRecorder test.
    paintEditor();
    EXPECT_EQ (processor->historyReading.load(), 0) << "released after the history";
}

//==============================================================================
// Pixels of the editor's own surface, at 720 x 250. Column 300 and column 60 lie in the
// artwork's window onto the history; full scale is a quarter of the height from the centre.

class PluginEditorPaintTest : public PluginEditorTest
{
protected:
    /** A pixel column that the bar of some history point covers whole, near x. */
    static int coveredColumnNear (int x)
    {
        // Points are about 1.44 pixels apart and bars 1.296 pixels wide, so many bars cover no
        // column completely, and pixels there would be mixed with the background.
        for (int i = 0; i < 499; ++i)
        {
            const float left = (1.0f - (float) i * 0.002004008f) * 719.0f - 1.0f;
            const int column = (int) std::ceil (left);

            // The column's right edge must not lie beyond the bar's. Near 300 the first match is
            // point 284: its bar runs from about 308.79 to 310.09 and covers column 309 whole.
            if (std::abs (column - x) < 12 && (float) column + 1.0f <= left + 0.0018f * 720.0f)
                return column;
        }

        // No bar fits within 12 pixels. Callers have to check for this before they use the column.
        return -1;
    }

    static bool near (juce::Colour actual, juce::Colour expected, int tolerance)
    {
        return difference (actual, expected) <= tolerance;
    }
};

TEST_F (PluginEditorPaintTest, NormalViewShowsGradientBandLinesAndHistory)
{
    auto& e = open();
    fillHistory (0.5f, -0.5f, 0.5f, -0.5f);
    // The tick gives the editor the rings, but paint reads the slots themselves, so the history
    // could also be filled after it.
    e.timerCallback();
    const auto image = paintEditor();
    const int column = coveredColumnNear (300);
    ASSERT_GE (column, 0);

    // Upper background: black at the top towards deep blue at the band's top edge (62.5).
    const auto upper = pixel (image, 300, 35);
    const auto lower = pixel (image, 300, 55);
    EXPECT_TRUE (upper.getRed() == 0 && upper.getGreen() == 0 && upper.getBlue() > 0) << upper.toString();
    // The gradient is tested by its direction and its upper limit rather than by exact steps,
    // which depend on the renderer.
    EXPECT_GT (lower.getBlue(), upper.getBlue());
    EXPECT_LE (lower.getBlue(), 0x4c);

    // The top threshold line, just above the glass (which starts at row 62).
    EXPECT_TRUE (near (pixel (image, 300, 61), juce::Colour (0xff808000), 1)) << pixel (image, 300, 61).toString();

    // Inside the band: black under the faint glass, away from the history bar.
    const auto band = pixel (image, column, 170);
    EXPECT_TRUE (band.getRed() < 60 && band.getGreen() < 60 && band.getBlue() < 60) << band.toString();

    // The bar from +0.5 (y 93.75) to -0.5, in the first channel's colour; identical channels
    // show nothing of the second.
    for (const int y : { 100, 125, 150 })
    {
        const auto bar = pixel (image, column, y);
        EXPECT_TRUE (near (bar, juce::Colour (0xff00ccff), 60)) << "y " << y << ": " << bar.toString();
    }

    // The whole column is searched, because a second channel drawn a little too long would stick
    // out at the ends of the bar.
    for (int y = 0; y < 250; ++y)
    {
        const auto c = pixel (image, column, y);
        EXPECT_FALSE (c.getRed() > 180 && c.getGreen() < 80 && c.getBlue() > 180) << "magenta at y " << y;
    }
}

TEST_F (PluginEditorPaintTest, SecondChannelShowsOnlyBeyondTheFirst)
{
    auto& e = open();
    // The second channel is louder, so it reaches beyond the first at both ends, while the first
    // has to hide it in between.
    fillHistory (0.5f, -0.5f, 0.8f, -0.8f);
    e.timerCallback();
    const auto image = paintEditor();
    const int column = coveredColumnNear (300);
    ASSERT_GE (column, 0);

    const auto isMagenta = [] (juce::Colour c)
    { return c.getRed() > 180 && c.getGreen() < 80 && c.getBlue() > 180; };
    const auto isCyan = [] (juce::Colour c)
    { return c.getRed() < 80 && c.getGreen() > 150 && c.getBlue() > 180; };

    // +0.8 is at y 75, +0.5 at 93.75, -0.5 at 156.25 and -0.8 at 175.
    EXPECT_TRUE (isMagenta (pixel (image, column, 80))) << pixel (image, column, 80).toString();
    // Row 170 lies between 156.25 and 175, where the second channel is alone, as row 80 does at
    // the upper end. Rows 70 and 180 lie just outside its bar.
    EXPECT_TRUE (isMagenta (pixel (image, column, 170))) << pixel (image, column, 170).toString();
    EXPECT_TRUE (isCyan (pixel (image, column, 125))) << pixel (image, column, 125).toString();
    EXPECT_FALSE (isMagenta (pixel (image, column, 70)));
    EXPECT_FALSE (isMagenta (pixel (image, column, 180)));

    // In mono only the first channel is drawn.
    setChannels (1);
    // The new channel count reaches the editor with this tick; painting without it would still
    // show stereo.
    e.timerCallback();
    const auto mono = paintEditor();
    for (int y = 0; y < 250; ++y)
        EXPECT_FALSE (isMagenta (pixel (mono, column, y))) << "magenta in mono at y " << y;
}

TEST_F (PluginEditorPaintTest, BypassViewIsBlackWithGreyHistory)
{
    setParameter ("bypass", 1.0f);
    auto& e = open();
    const auto halfGrey = juce::Colour (0x80808080);
    const auto black = juce::Colour (0xff000000);

    // Before the first tick there is no history over the big translucent "BYPASSED".
    {
        const auto image = paintEditor();
        int textPixels = 0;
        // Counts pixels in the text's colour blended on black, which is about (10, 51, 51). A
        // count is used because the exact shape of the letters depends on the font rendering.
        for (int y = 80; y < 170; ++y)
            for (int x = 100; x < 620; ++x)
                if (near (pixel (image, x, y), over (juce::Colour (0x3333ffff), black), 3))
                    ++textPixels;
        EXPECT_GT (textPixels, 2000);
    }

    fillHistory (0.5f, -0.5f, 0.5f, -0.5f);
    e.timerCallback();
    // Close to column 60 the history is clear of the area from 100 to 619 where the text was
    // counted, so the greys below are not mixed with it.
    const int column = coveredColumnNear (60);
    ASSERT_GE (column, 0);

    // Stereo: both channels in translucent grey, denser where they overlap.
    auto image = paintEditor();
    // One layer of the half transparent grey on black gives about 64, and a second one on top
    // about 96. The difference tells whether one or two channels were drawn.
    EXPECT_TRUE (near (pixel (image, column, 125), over (halfGrey, over (halfGrey, black)), 2)) << pixel (image, column, 125).toString();
    EXPECT_TRUE (near (pixel (image, column, 170), black, 0)) << "no band, no glass: " << pixel (image, column, 170).toString();
    // Rows 170 and 35 lie below and above the bar, and in the normal view they would show the
    // band's glass and the gradient.
    EXPECT_TRUE (near (pixel (image, column, 35), black, 0)) << "no gradient";
    EXPECT_TRUE (near (pixel (image, 300, 61), over (juce::Colour (0x33808080), black), 2)) << pixel (image, 300, 61).toString();

    // Mono: one grey bar.
    setChannels (1);
    e.timerCallback();
    image = paintEditor();
    EXPECT_TRUE (near (pixel (image, column, 125), over (halfGrey, black), 2)) << pixel (image, column, 125).toString();
}

TEST_F (PluginEditorPaintTest, HoverPanelShowsOnlyWhileHoveredAndNotBypassed)
{
    auto& e = open();
    processor->cpuLoad = 0.0123f;
    e.timerCallback();

    // The area holds the whole pixels inside the panel, columns 8 to 146 and rows 99 to 150. The
    // loose colour limit also counts the softened edges of the letters.
    const auto panelTextPixels = [] (const juce::Image& image)
    {
        int count = 0;
        for (int y = 99; y < 151; ++y)
            for (int x = 8; x < 147; ++x)
                if (difference (pixel (image, x, y), juce::Colour (0xffb2b200)) < 60)
                    ++count;
        return count;
    };

    // Both pictures come from the same tick, so the hover flag is the only thing that differs
    // between them.
    const auto plain = paintEditor();
    e.hovered = 1;
    const auto hovered = paintEditor();
    // A count of zero without the panel shows that the pixels found in the other picture really
    // come from its text.
    EXPECT_EQ (panelTextPixels (plain), 0);
    EXPECT_GT (panelTextPixels (hovered), 100);

    // The panel darkens the band's gradient-free black only slightly but covers the area above it.
    EXPECT_LT (pixel (hovered, 20, 100).getBrightness(), pixel (plain, 20, 100).getBrightness() + 0.01f);

    // The hover flag is still 1 here, so the bypass view itself has to leave the panel out.
    setParameter ("bypass", 1.0f);
    const auto bypassHovered = paintEditor();
    // Cleared between the two paints, which must then agree pixel for pixel.
    e.hovered = 0;
    EXPECT_TRUE (samePixels (bypassHovered, paintEditor())) << "no panel in the bypass view";
}

TEST_F (PluginEditorPaintTest, WritesAPictureOfTheWholeEditor)
{
    auto& e = open();
    for (int i = 0; i < TavimoLimiterAudioProcessor::historySize; ++i)
    {
        // The levels lie between 0.3 and 0.8. The right channel reaches about a tenth further than
        // the left in both directions, so the second colour shows at both ends of the bars.
        const auto level = 0.3f + 0.5f * std::abs (std::sin ((float) i * 0.05f));
        processor->historyMaxL[(size_t) i] = level;
        processor->historyMinL[(size_t) i] = -level * 0.9f;
        processor->historyMaxR[(size_t) i] = level * 1.1f;
        processor->historyMinR[(size_t) i] = -level;
    }
    processor->thresholdDb = -3.0f;
    e.timerCallback();

    const auto image = e.createComponentSnapshot (e.getLocalBounds(), true, 1.0f);
    EXPECT_EQ (image.getWidth(), 720);
    // Just the size and the writing are checked; there is no comparison with an approved picture
    // in this test.
    EXPECT_TRUE (writeSnapshot (image, "Editor", 1));
}
} // namespace
