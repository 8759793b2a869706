// The editor's cheap repaint against its plain form. Paint draws the foreground and the glass
// from layers resampled once for the display's scale, and the timer repaints only the areas
// that changed; both must leave the same picture on screen as resampling the images at every
// paint and repainting the whole editor on every tick.

#include "EditorTestSupport.h"
#include "TavimoLimiterAudioProcessor.h"
#include "TavimoLimiterAudioProcessorEditor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <ostream>

using namespace EditorTestSupport;

namespace
{
class EditorRepaintTest : public testing::Test
{
public:
    void setParameter (const juce::String& id, float value)
    {
        auto* parameter = processor->parameterState.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    TavimoLimiterAudioProcessorEditor& open()
    {
        editor = std::make_unique<TavimoLimiterAudioProcessorEditor> (*processor, processor->parameterState);
        return *editor;
    }

    /** A history with loud and quiet points, the second channel a little apart from the first. */
    void fillHistory (int seed)
    {
        juce::Random random (seed);

        for (size_t i = 0; i < (size_t) TavimoLimiterAudioProcessor::historySize; ++i)
            writePoint (i, random);
    }

    void writePoint (size_t index, juce::Random& random)
    {
        const float level = 0.05f + 0.9f * random.nextFloat();
        processor->historyMaxL[index] = level;
        processor->historyMinL[index] = -level * (0.6f + 0.4f * random.nextFloat());
        processor->historyMaxR[index] = level * (0.8f + 0.4f * random.nextFloat());
        processor->historyMinR[index] = -level;
    }

    /** The editor with its children as the screen shows it after a full repaint. */
    juce::Image picture (bool fromLayers, float scale = 1.0f)
    {
        editor->drawImagesFromLayers = fromLayers;
        return editor->createComponentSnapshot (editor->getLocalBounds(), true, scale);
    }

    std::unique_ptr<TavimoLimiterAudioProcessor> processor = std::make_unique<TavimoLimiterAudioProcessor>();
    std::unique_ptr<TavimoLimiterAudioProcessorEditor> editor;
};

/** Largest difference of any channel (premultiplied, as stored) over the pixels that pass the filter. */
int largestDifference (const juce::Image& a, const juce::Image& b, const std::function<bool (int, int)>& where)
{
    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData pb (b, juce::Image::BitmapData::readOnly);
    int largest = 0;

    for (int y = 0; y < a.getHeight(); ++y)
    {
        for (int x = 0; x < a.getWidth(); ++x)
        {
            if (! where (x, y))
                continue;

            const auto* p = pa.getPixelPointer (x, y);
            const auto* q = pb.getPixelPointer (x, y);

            for (int c = 0; c < pa.pixelStride; ++c)
                largest = juce::jmax (largest, std::abs ((int) p[c] - (int) q[c]));
        }
    }

    return largest;
}

//==============================================================================
struct DrawnState
{
    const char* name;
    std::function<void (EditorRepaintTest&)> before;                                              // parameters, before the editor opens
    std::function<void (TavimoLimiterAudioProcessorEditor&, TavimoLimiterAudioProcessor&)> after; // editor fields, after the first tick
};

void PrintTo (const DrawnState& state, std::ostream* out)
{
    *out << state.name;
}

class EditorLayersTest : public EditorRepaintTest
    , public testing::WithParamInterface<std::tuple<DrawnState, float>>
{
};

TEST_P (EditorLayersTest, LayersDrawWhatThePlainPaintDraws)
{
    const auto& [state, scale] = GetParam();

    if (state.before)
        state.before (*this);

    auto& e = open();
    fillHistory (8392829);
    e.timerCallback();

    if (state.after)
        state.after (e, *processor);

    const auto plain = picture (false, scale);
    const auto layered = picture (true, scale);
    ASSERT_EQ (plain.getBounds(), layered.getBounds());
    ASSERT_EQ (plain.getWidth(), juce::roundToInt (720.0f * scale));

    // The glass is stretched by an uneven ratio, where the resampler's steps may round
    // differently; the foreground halves exactly and must match to the bit.
    const float tg = e.thresholdGain;
    const bool bypassed = e.bypassButton.button.getToggleState();
    const int glassTop = (int) ((0.5f - 0.25f * tg) * 250.0f);
    const int glassBottom = glassTop + (int) (0.5f * 250.0f * tg);
    const auto inGlass = [&] (int, int y)
    {
        const int row = (int) ((float) y / scale);
        return ! bypassed && row >= glassTop && row < glassBottom;
    };

    EXPECT_LE (largestDifference (plain, layered, inGlass), 1) << "under the glass";
    EXPECT_EQ (largestDifference (plain, layered, [&] (int x, int y)
                                  { return ! inGlass (x, y); }),
               0)
        << "outside the glass";

    // Not a blank picture that trivially matches: the artwork and the history are there.
    EXPECT_FALSE (samePixels (plain, blankImage (plain.getWidth(), plain.getHeight())));

    writeSnapshot (layered, juce::String ("Layered-") + state.name + (scale > 1.0f ? "@2x" : ""), 1);
}

const DrawnState drawnStates[] = {
    { "default", {}, {} },
    { "hover", {}, [] (auto& e, auto& p)
      {
          p.cpuLoad = 0.0123f;
          e.hovered = 1;
          e.timerCallback();
      } },
    { "bypass", [] (EditorRepaintTest& t)
      { t.setParameter ("bypass", 1.0f); },
      {} },
    { "compressorAndClipperOff", [] (EditorRepaintTest& t)
      {
          t.setParameter ("compress", 0.0f);
          t.setParameter ("clipon", 0.0f);
      },
      {} },
    { "matched", [] (EditorRepaintTest& t)
      { t.setParameter ("match", 1.0f); },
      {} },
    { "lowestThreshold", [] (EditorRepaintTest& t)
      { t.setParameter ("threshold", -18.0f); },
      {} },
    { "highestThreshold", [] (EditorRepaintTest& t)
      { t.setParameter ("threshold", 0.0f); },
      {} },
    { "bandBeyondTheEdges", {}, [] (auto& e, auto& p)
      {
          // An automatic threshold far above full scale: the glass reaches past both edges.
          p.limiter.autoThresholdOn = 1;
          p.limiter.thresholdDb = 9.0f;
          e.timerCallback();
      } },
};

INSTANTIATE_TEST_SUITE_P (States,
                          EditorLayersTest,
                          testing::Combine (testing::ValuesIn (drawnStates), testing::Values (1.0f, 2.0f)),
                          [] (const auto& testCase)
                          {
                              return juce::String (std::get<0> (testCase.param).name).toStdString() + (std::get<1> (testCase.param) > 1.0f ? "AtScale2" : "AtScale1");
                          });

TEST_F (EditorRepaintTest, LayersFollowTheBandAndTheScale)
{
    // The glass layer is built anew for each band and for each scale, and back again.
    auto& e = open();
    fillHistory (41);

    const struct
    {
        float thresholdDb;
        float scale;
    } steps[] = { { -2.0f, 1.0f }, { -1.5f, 1.0f }, { -1.5f, 2.0f }, { -6.0f, 2.0f }, { -2.0f, 1.0f } };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (juce::String (step.thresholdDb) + " dB at scale " + juce::String (step.scale));
        processor->thresholdDb = step.thresholdDb;
        e.timerCallback();

        const auto layered = picture (true, step.scale);
        const auto plain = picture (false, step.scale);
        EXPECT_LE (largestDifference (plain, layered, [] (int, int)
                                      { return true; }),
                   1);
    }
}

//==============================================================================
// Every pixel that a tick changes must lie in what the tick asked to repaint: a full picture
// before and after the tick may differ only there.

struct Change
{
    const char* name;
    std::function<void (EditorRepaintTest&, TavimoLimiterAudioProcessorEditor&)> apply;
    std::function<void (TavimoLimiterAudioProcessorEditor&)> prepare = {}; // ticked before the picture
};

void PrintTo (const Change& change, std::ostream* out)
{
    *out << change.name;
}

class EditorRepaintAreaTest : public EditorRepaintTest
    , public testing::WithParamInterface<Change>
{
public:
    void advanceHistory (int points, int seed)
    {
        juce::Random random (seed);
        auto index = processor->historyIndex.load();

        for (int i = 0; i < points; ++i)
        {
            writePoint ((size_t) index, random);
            index = (index + 1) % TavimoLimiterAudioProcessor::historySize;
        }

        processor->historyIndex = index;
    }
};

TEST_P (EditorRepaintAreaTest, ATickRepaintsEveryPixelItChanges)
{
    auto& e = open();
    fillHistory (17);
    processor->cpuLoad = 0.02f;

    // A few ticks, so that the next one is an ordinary tick with no read-out refresh due.
    if (GetParam().prepare)
        GetParam().prepare (e);

    for (int i = 0; i < 3; ++i)
        e.timerCallback();

    const auto before = picture (true);
    GetParam().apply (*this, e);
    e.timerCallback();
    const auto after = picture (true);
    const auto repainted = e.lastTickRepaint;

    int changed = 0;
    int outside = 0;

    for (int y = 0; y < 250; ++y)
    {
        for (int x = 0; x < 720; ++x)
        {
            if (before.getPixelAt (x, y) == after.getPixelAt (x, y))
                continue;

            ++changed;
            outside += repainted.containsPoint ({ x, y }) ? 0 : 1;
        }
    }

    EXPECT_GT (changed, 0) << "the change shows";
    EXPECT_EQ (outside, 0) << "of " << changed << " changed pixels, outside " << repainted.getBounds().toString();
}

const Change changes[] = {
    { "newHistoryPoint", [] (EditorRepaintTest& t, auto&)
      { static_cast<EditorRepaintAreaTest&> (t).advanceHistory (1, 3); } },
    { "manyHistoryPoints", [] (EditorRepaintTest& t, auto&)
      { static_cast<EditorRepaintAreaTest&> (t).advanceHistory (40, 5); } },
    { "louderHistory", [] (EditorRepaintTest& t, auto&)
      {
          auto& p = *t.processor;
          const auto index = (size_t) p.historyIndex.load();
          p.historyMaxL[index] = 1.9f;
          p.historyMinR[index] = -1.9f;
          p.historyIndex = (p.historyIndex.load() + 1) % TavimoLimiterAudioProcessor::historySize;
      } },
    { "silentHistory", [] (EditorRepaintTest& t, auto&)
      {
          auto& p = *t.processor;
          for (size_t i = 0; i < (size_t) TavimoLimiterAudioProcessor::historySize; ++i)
              p.historyMaxL[i] = p.historyMinL[i] = p.historyMaxR[i] = p.historyMinR[i] = 0.0f;
          p.historyIndex = (p.historyIndex.load() + 1) % TavimoLimiterAudioProcessor::historySize;
      } },
    { "hoverStarts", [] (EditorRepaintTest&, auto& e)
      { e.hovered = 1; } },
    { "hoverEnds", [] (EditorRepaintTest&, auto& e)
      { e.hovered = 0; },
      [] (auto& e)
      { e.hovered = 1; } },
    { "hoverTextsChange", [] (EditorRepaintTest& t, auto&)
      {
          // An overloaded machine: the CPU line grows wider than the panel behind it.
          t.processor->cpuLoad = 25.0f;
          t.processor->outputPeak.peakHoldDb = -123.4f; },
      [] (auto& e)
      { e.hovered = 1; } },
    // The band follows the processor's threshold (the knob, which JUCE repaints itself, stays).
    { "thresholdMoves", [] (EditorRepaintTest& t, auto&)
      { t.processor->thresholdDb = -9.0f; } },
    { "bypassOn", [] (EditorRepaintTest& t, auto&)
      { t.setParameter ("bypass", 1.0f); } },
    { "matchedChosen", [] (EditorRepaintTest& t, auto&)
      { t.setParameter ("match", 1.0f); } },
    { "compressorOff", [] (EditorRepaintTest& t, auto&)
      { t.setParameter ("compress", 0.0f); } },
    { "channelsChange", [] (EditorRepaintTest& t, auto&)
      {
          t.processor->numChannels = 1;
          t.processor->channelsChanged = 1;
      } },
};

INSTANTIATE_TEST_SUITE_P (Changes, EditorRepaintAreaTest, testing::ValuesIn (changes), [] (const auto& testCase)
                          { return std::string (testCase.param.name); });

TEST_F (EditorRepaintTest, AQuietTickRepaintsNothingAndAPointOnlyTheHistory)
{
    auto& e = open();
    fillHistory (23);

    for (int i = 0; i < 3; ++i)
        e.timerCallback();

    // Tick 3 refreshes no read-out and no curve; nothing on the surface changed either.
    e.timerCallback();
    EXPECT_TRUE (e.lastTickRepaint.isEmpty()) << e.lastTickRepaint.getBounds().toString();

    // A new point (on tick 5, which refreshes nothing else) moves the history, whose bars lie
    // within +1.14 and -0.95: rows 53 to 186, and not the whole editor.
    e.timerCallback();
    processor->historyIndex = (processor->historyIndex.load() + 1) % TavimoLimiterAudioProcessor::historySize;
    e.timerCallback();
    const auto area = e.lastTickRepaint.getBounds();
    EXPECT_FALSE (area.isEmpty());
    EXPECT_GE (area.getY(), 50) << area.toString();
    EXPECT_LE (area.getBottom(), 190) << area.toString();
}
} // namespace
