// What the editor draws, against pictures built from the drawing rules themselves (band edges,
// glass, history order, foreground, captions, hover panel), the reading flag as the history is
// drawn, and the whole window against approved pictures.

#include "PluginEditorFixture.h"

#include <vector>

using namespace EditorTestSupport;

namespace
{
// Picks the caption heights expected on this platform.
const bool macOS = TAVIMO_EDITOR_MACOS != 0;

const juce::Colour black { 0xff000000 };
const juce::Colour white { 0xffffffff };
const juce::Colour halfWhite { 0x80ffffff };
const juce::Colour thresholdColour { 0xff808000 };
const juce::Colour firstChannel { 0xff00ccff };

class PluginEditorPictureTest : public PluginEditorFixture
{
protected:
    /** Only the editor's own geometry shows: no artwork over it, no glass in the band. */
    void withoutImages()
    {
        // Null images draw nothing, so the band, the lines and the history can be compared with
        // plain colours. Needs an open editor, and has to be repeated after each open().
        editor->foregroundImage = {};
        editor->glassImage = {};
    }

    /** The largest component difference between two images within an area, and where. */
    static std::pair<int, juce::Point<int>> largestDifference (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
    {
        // Only a strictly larger difference replaces the result, so the point is the first one in
        // row order with the largest value. An empty area gives 0 and therefore passes a
        // comparison.
        std::pair<int, juce::Point<int>> result { 0, {} };
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (const int d = difference (pixel (a, x, y), pixel (b, x, y)); d > result.first)
                    result = { d, { x, y } };
        return result;
    }

    /** The foreground as the editor is to draw it: the whole file at half scale into 720 x 250. */
    static juce::Image foregroundLayer (const juce::Image& foreground)
    {
        auto layer = blankImage (720, 250);
        juce::Graphics g (layer);
        // drawImage takes its opacity from the current colour, so an opaque one keeps the artwork
        // at full strength.
        g.setColour (white);
        g.drawImage (foreground, 0, 0, 720, 250, 0, 0, foreground.getWidth(), foreground.getHeight(), false);
        return layer;
    }
};

//==============================================================================
TEST_F (PluginEditorPictureTest, ThresholdBandEdgesFollowTheThresholdGain)
{
    struct Probe
    {
        int row;
        const char* what; // "line", "band" (black) or "gradient" (near deep blue)
    };

    // With a gain of 0.5 the edges lie at 93.75 and 156.25. The upper line then runs from 92.25 to
    // 95.25 and covers rows 93 and 94 whole; rows 92 and 95 are covered in part and are not
    // probed. With a gain of 2 the edges are the window's own, and half of each line falls
    // outside.
    const struct
    {
        float tg;
        std::vector<Probe> probes;
    } cases[] = {
        // Band from (0.5 - 0.25 tg) H to (0.5 + 0.25 tg) H; each line 3 pixels high, centred on an edge.
        { 0.5f, { { 91, "gradient" }, { 93, "line" }, { 94, "line" }, { 96, "band" }, { 125, "band" }, { 153, "band" }, { 155, "line" }, { 156, "line" }, { 158, "gradient" } } },
        { 1.0f, { { 60, "gradient" }, { 61, "line" }, { 63, "line" }, { 65, "band" }, { 185, "band" }, { 186, "line" }, { 188, "line" }, { 190, "gradient" } } },
        { 2.0f, { { 0, "line" }, { 3, "band" }, { 30, "band" }, { 125, "band" }, { 220, "band" }, { 246, "band" }, { 249, "line" } } },
    };

    auto& e = open();
    withoutImages();

    for (const auto& c : cases)
    {
        // No tick runs in this test, so the gain set here stays in force and no history is drawn
        // over the probed pixels.
        e.thresholdGain = c.tg;
        const auto image = paintEditor();

        for (const auto& probe : c.probes)
        {
            // Both outer columns are probed as well, since band and lines have to span the full
            // width.
            for (const int x : { 0, 300, 719 })
            {
                SCOPED_TRACE ("tg " + juce::String (c.tg) + ", row " + juce::String (probe.row) + ", column " + juce::String (x));
                const auto p = pixel (image, x, probe.row);
                const juce::String what (probe.what);

                if (what == "line")
                    EXPECT_LE (difference (p, thresholdColour), 1) << p.toString();
                else if (what == "band")
                    EXPECT_EQ (p, black) << p.toString();
                else // deep blue 0x4c within three pixels of the edge
                    EXPECT_TRUE (p.getRed() == 0 && p.getGreen() == 0 && p.getBlue() >= 0x40 && p.getBlue() <= 0x4c) << p.toString();
            }
        }
    }
}

// Compares the band with a picture composed here, then compares the rest with the same paint done
// without glass.
TEST_F (PluginEditorPictureTest, GlassIsStretchedOverTheBandAlone)
{
    auto glass = imageFromResource ("square_glass.png");
    ASSERT_TRUE (glass.isValid());
    glass.multiplyAllAlphas (0.2f);

    auto& e = open();
    e.foregroundImage = {};

    for (const float tg : { 0.5f, 1.0f, 2.0f })
    {
        SCOPED_TRACE ("tg " + juce::String (tg));
        e.thresholdGain = tg;
        // For a gain of 0.5 this gives a top of 93.75 and a height of 62.5. The glass is drawn at
        // whole pixels, from row 93 with a height of 62, and the comparison takes rows 96 to 152,
        // which leaves out the threshold lines on both edges.
        const float top = (0.5f - 0.25f * tg) * 250.0f;
        const float height = 0.5f * 250.0f * tg;
        const auto withGlass = paintEditor();

        // Inside the band: the glass file, its alpha scaled by 0.2, stretched over the black band.
        auto expected = blankImage (720, 250);
        {
            juce::Graphics g (expected);
            g.fillAll (black);
            g.setColour (white);
            g.drawImage (glass, 0, (int) top, 720, (int) height, 0, 0, glass.getWidth(), glass.getHeight(), false);
        }

        // Rows from 195 down hold the captions.
        const auto inside = juce::Rectangle<int> (0, (int) top + 3, 720, (int) (top + height) - (int) top - 6).getIntersection ({ 0, 0, 720, 195 });
        const auto [insideDifference, where] = largestDifference (withGlass, expected, inside);
        // Scaling and blending may round differently by a step or two, hence the small tolerance.
        EXPECT_LE (insideDifference, 2) << "at " << where.toString();

        // Outside it nothing of the glass.
        const auto editorGlass = e.glassImage;
        // The image is taken out for one paint and put back, because the next gain in the loop
        // needs it again.
        e.glassImage = {};
        const auto withoutGlass = paintEditor();
        e.glassImage = editorGlass;

        // With a gain of 2 the band fills the window and both areas are empty after the
        // intersection, so the check passes without comparing a pixel.
        for (const auto& outside : { juce::Rectangle<int> (0, 0, 720, (int) top - 1), juce::Rectangle<int> (0, (int) (top + height) + 2, 720, 250) })
            EXPECT_EQ (largestDifference (withGlass, withoutGlass, outside.getIntersection ({ 0, 0, 720, 250 })).first, 0) << outside.toString();

        // And the glass is there at all: some of it differs from the bare band.
        EXPECT_GT (largestDifference (withGlass, withoutGlass, inside).first, 8);
    }
}

TEST_F (PluginEditorPictureTest, NewestHistoryPointIsAtTheRight)
{
    // One loud point among silent ones; the column of point i is (1 - i / 499) (W - 1) - 1.
    for (const int age : { 25, 250, 480 })
    {
        SCOPED_TRACE ("point " + juce::String (age));
        // A new processor has none of the loud point from the round before. The old editor was
        // reset at the end of that round, so nothing refers to the processor being replaced.
        processor = std::make_unique<TavimoLimiterAudioProcessor>();
        processor->historyIndex = 123;
        // The newest point sits in the slot just before historyIndex, and age counts back from
        // there. For age 25 this is (123 + 999 - 25) % 1000 = 97. Adding 999 before the remainder
        // keeps the sum from going below zero for age 250 or 480.
        const auto index = (size_t) ((123 + 999 - age) % 1000);
        processor->historyMaxL[index] = 0.9f;
        processor->historyMinL[index] = -0.9f;
        processor->historyMaxR[index] = 0.9f;
        processor->historyMinR[index] = -0.9f;

        auto& e = open();
        // The tick hands the history rings and their index to the editor; without it paint has no
        // history to draw.
        e.timerCallback();
        withoutImages();
        const auto image = paintEditor();

        // For age 250 the left edge is 357.78, and the bar is 0.0018 * 720 = 1.296 pixels wide.
        // Cyan may then appear from column 357 to column 360, and the two rounded limits below
        // allow for columns covered only in part.
        const float left = (1.0f - (float) age / 499.0f) * 719.0f - 1.0f;
        std::vector<int> cyanColumns;
        for (int x = 0; x < 720; ++x)
        {
            const auto p = pixel (image, x, 100); // inside the bar, off the silent points' centre line
            // The limits are loose enough to accept a column that the bar covers only in part,
            // where cyan is mixed with the black band.
            if (p.getRed() < 40 && p.getGreen() > 60 && p.getBlue() > 80)
                cyanColumns.push_back (x);
        }

        // Stops here when no cyan was found, since front() and back() of an empty vector are
        // undefined.
        ASSERT_FALSE (cyanColumns.empty());
        EXPECT_GE (cyanColumns.front(), (int) std::floor (left));
        EXPECT_LE (cyanColumns.back(), (int) std::ceil (left + 0.0018f * 720.0f));
        editor.reset();
    }
}

TEST_F (PluginEditorPictureTest, ForegroundCoversTheHistoryWithItsOwnPixels)
{
    const auto layer = foregroundLayer (imageFromResource ("TLfg_1440x500.png"));

    // A history reaching nearly to the edges, so that bars lie under the artwork's opaque frame.
    for (int i = 0; i < TavimoLimiterAudioProcessor::historySize; ++i)
    {
        // Full scale is 62.5 pixels from the centre, so 1.95 reaches 121.875 pixels and the bars
        // run from about row 3 to row 247.
        processor->historyMaxL[(size_t) i] = 1.95f;
        processor->historyMinL[(size_t) i] = -1.95f;
        processor->historyMaxR[(size_t) i] = 1.95f;
        processor->historyMinR[(size_t) i] = -1.95f;
    }

    auto& e = open();
    e.timerCallback();
    // With the hover panel switched on too, the comparison also fails if the panel is drawn over
    // opaque artwork.
    e.hovered = 1;
    const auto image = paintEditor();

    // Above the captions, every pixel where the artwork is opaque is the artwork's own.
    int opaque = 0;
    for (int y = 0; y < 195; ++y)
    {
        for (int x = 0; x < 720; ++x)
        {
            const auto art = pixel (layer, x, y);
            // Translucent artwork mixes with whatever is below it, so it has no fixed colour to
            // compare with.
            if (art.getAlpha() != 255)
                continue;

            ++opaque;
            // An assertion that ends the test at the first wrong pixel, as the loop visits 140400
            // of them and could otherwise report each one.
            ASSERT_LE (difference (pixel (image, x, y), art), 1) << "at " << x << ", " << y;
        }
    }
    // Makes sure that the loop compared something; artwork without opaque pixels would pass it
    // untested.
    EXPECT_GT (opaque, 5000) << "the artwork has an opaque frame";
}

//==============================================================================
TEST_F (PluginEditorPictureTest, CaptionsSayTheirTextsAtTheirHeightsAndColours)
{
    const auto captionTypeface = typefaceFromResource ("LexendDeca-Medium.ttf");
    ASSERT_NE (captionTypeface, nullptr);
    // Heights differ by platform, while the positions below are the same on both.
    const float small = macOS ? 14.0f : 18.0f;
    const float large = macOS ? 17.0f : 21.0f;

    // An opaque grey artwork hides everything under the captions, which are drawn over it.
    juce::Image grey (juce::Image::ARGB, 1440, 500, true, juce::SoftwareImageType());
    grey.clear (grey.getBounds(), juce::Colour (0xff303030));

    const struct
    {
        // Each switch is seen on and off, and all off at once as well, where the two output
        // captions still have to appear.
        bool compress, clip, match;
    } cases[] = { { true, true, false }, { true, false, true }, { false, true, true }, { false, false, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("compress ") + (c.compress ? "on" : "off") + ", clipon " + (c.clip ? "on" : "off") + ", match " + (c.match ? "on" : "off"));
        processor = std::make_unique<TavimoLimiterAudioProcessor>();
        setParameter ("compress", c.compress ? 1.0f : 0.0f);
        setParameter ("clipon", c.clip ? 1.0f : 0.0f);
        setParameter ("match", c.match ? 1.0f : 0.0f);
        // Match and unmatch are set as opposites, because an editor that opens with both on
        // switches match off.
        setParameter ("unmatch", c.match ? 0.0f : 1.0f);
        auto& e = open();
        // Has to follow open(), since every new editor comes with its own artwork.
        e.foregroundImage = grey;
        const auto image = paintEditor();

        // Starts from the same grey layer that the editor paints, so the captions are what the
        // comparison is about.
        auto expected = foregroundLayer (grey);
        {
            juce::Graphics g (expected);
            // With left justification the text starts at x, with right justification it ends
            // there. The output captions therefore end at 630, five pixels before the read-outs
            // that start at 635.
            const auto caption = [&] (const char* text, float height, juce::Colour colour, int x, int baseline, juce::Justification justification)
            {
                g.setFont (fontOf (captionTypeface, height));
                g.setColour (colour);
                g.drawSingleLineText (text, x, baseline, justification);
            };

            if (c.compress)
            {
                caption ("Fast", small, white, 144, 240, juce::Justification::left);
                caption ("Slow", small, white, 213, 240, juce::Justification::left);
                caption ("Knee", large, white, 240, 222, juce::Justification::left);
            }

            if (c.clip)
            {
                caption ("Hard", small, white, 399, 240, juce::Justification::left);
                caption ("Soft", small, white, 471, 240, juce::Justification::left);
            }

            // Drawn whatever the switches are; match decides which of the two is bright and which
            // is half transparent.
            caption ("Matched", large, c.match ? white : halfWhite, 630, 223, juce::Justification::right);
            caption ("Unmatched", large, c.match ? halfWhite : white, 630, 242, juce::Justification::right);
        }

        const auto [largest, where] = largestDifference (image, expected, image.getBounds());
        EXPECT_LE (largest, snapshotTolerance) << "at " << where.toString();
        editor.reset();
    }
}

TEST_F (PluginEditorPictureTest, HoverPanelWritesItsLinesInTheMonospacedFontAtFifteen)
{
    const auto monoTypeface = typefaceFromResource ("NotoSansMono-Bold.ttf");
    ASSERT_NE (monoTypeface, nullptr);

    // Chosen so that rounding shows: 0.0123 becomes 1.23%, -3.04 becomes -3.0 and -0.26 becomes
    // -0.3.
    processor->cpuLoad = 0.0123f;
    processor->inputPeak.peakHoldDb = -3.04f;
    processor->outputPeak.peakHoldDb = -0.26f;
    auto& e = open();
    // The tick turns the figures into the panel's texts, so it has to come after they are set and
    // before the hovered paint.
    e.timerCallback();
    withoutImages();

    // The editor's own picture without the panel serves as the background, which confines the
    // comparison to what hovering adds.
    auto expected = paintEditor();
    e.hovered = 1;
    const auto image = paintEditor();

    {
        juce::Graphics g (expected);
        g.setColour (juce::Colour (0xcc000000));
        // The panel ends at x 147.6 and y 151.25. Its middle is at 77.4, and the lines below are
        // centred on 77.
        g.fillRect (7.2f, 98.75f, 140.4f, 52.5f);
        g.setFont (fontOf (monoTypeface, 15.0f));
        g.setColour (juce::Colour (0xffb2b200));
        g.drawSingleLineText ("Peak in:  -3.0dBFS", 77, 112, juce::Justification::centred);
        g.drawSingleLineText ("Peak out: -0.3dBFS", 77, 123, juce::Justification::centred);
        g.drawSingleLineText ("(last 3s)", 77, 135, juce::Justification::centred);
        g.drawSingleLineText ("DSP: 1.23% CPU core", 77, 146, juce::Justification::centred);
    }

    const auto [largest, where] = largestDifference (image, expected, image.getBounds());
    EXPECT_LE (largest, snapshotTolerance) << "at " << where.toString();
}

//==============================================================================
/** Notes, for every fill, its colour and the processor's reading flag at that moment. */
class FillRecorder final : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    // Keeps a reference to the flag, not its value, so the processor that owns the flag has to
    // outlive the recorder.
    FillRecorder (const juce::Image& target, const std::atomic<int>& flag)
        : juce::LowLevelGraphicsSoftwareRenderer (target), readingFlag (flag)
    {
    }

    void setFill (const juce::FillType& fill) override
    {
        // The fill calls below carry no colour, so the latest one set is remembered for them.
        colour = fill.colour;
        juce::LowLevelGraphicsSoftwareRenderer::setFill (fill);
    }

    void fillRect (const juce::Rectangle<int>& area, bool replace) override
    {
        // Recorded before the drawing is passed on, so the value is the one in force when the fill
        // starts. The other fill overrides keep the same order.
        record();
        juce::LowLevelGraphicsSoftwareRenderer::fillRect (area, replace);
    }

    void fillRect (const juce::Rectangle<float>& area) override
    {
        record();
        juce::LowLevelGraphicsSoftwareRenderer::fillRect (area);
    }

    void fillRectList (const juce::RectangleList<float>& list) override
    {
        // A list counts as one fill, however many rectangles it holds.
        record();
        juce::LowLevelGraphicsSoftwareRenderer::fillRectList (list);
    }

    void fillPath (const juce::Path& path, const juce::AffineTransform& transform) override
    {
        record();
        juce::LowLevelGraphicsSoftwareRenderer::fillPath (path, transform);
    }

    /** The reading flag at each fill in the given colour. */
    std::vector<int> flagsAt (juce::Colour c) const
    {
        // The colour is compared as it was set, with its alpha and before any blending. An empty
        // result means that nothing was filled in it, which callers have to check, since a loop
        // over no flags proves nothing.
        std::vector<int> flags;
        for (const auto& [fillColour, flag] : fills)
            if (fillColour == c)
                flags.push_back (flag);
        return flags;
    }

private:
    void record() { fills.emplace_back (colour, readingFlag.load()); }

    const std::atomic<int>& readingFlag;
    juce::Colour colour;
    std::vector<std::pair<juce::Colour, int>> fills;
};

TEST_F (PluginEditorPictureTest, ReadingFlagIsRaisedExactlyWhileTheHistoryIsDrawn)
{
    // Each view has its own colours for history and threshold lines, and these tell the recorder's
    // entries apart. The translucent greys of the bypass view are given as set, not as they look
    // on black.
    const struct
    {
        const char* name;
        bool bypass;
        std::vector<juce::Colour> historyColours;
        juce::Colour lineColour;
    } cases[] = {
        { "normal view", false, { firstChannel, juce::Colour (0xffff00ff) }, thresholdColour },
        { "bypass view", true, { juce::Colour (0x80808080) }, juce::Colour (0x33808080) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        processor = std::make_unique<TavimoLimiterAudioProcessor>();
        setParameter ("bypass", c.bypass ? 1.0f : 0.0f);
        fillVaryingHistory();
        auto& e = open();
        // Without a tick there would be no rings to read and no history fills to record.
        e.timerCallback();

        auto image = blankImage (720, 250);
        // Created after the processor has been replaced, because it refers to this processor's
        // flag.
        FillRecorder recorder (image, processor->historyReading);
        {
            // A Graphics built on the recorder sends all of the editor's drawing through the
            // overrides above. The inner block ends its use before the results are read.
            juce::Graphics g (recorder);
            e.paint (g);
        }

        for (const auto& colour : c.historyColours)
        {
            const auto flags = recorder.flagsAt (colour);
            EXPECT_FALSE (flags.empty()) << colour.toString();
            for (const int flag : flags)
                EXPECT_EQ (flag, 1) << "history in " << colour.toString();
        }

        // The lines are painted after the history, so a 0 here shows that the flag drops as soon
        // as the history is finished and not merely at the end of paint.
        const auto lineFlags = recorder.flagsAt (c.lineColour);
        EXPECT_FALSE (lineFlags.empty());
        for (const int flag : lineFlags)
            EXPECT_EQ (flag, 0) << "threshold lines, after the history";

        EXPECT_EQ (processor->historyReading.load(), 0);
        editor.reset();
    }
}

//==============================================================================
// The whole window with its children, per state, against the approved pictures. After an
// intended change of the artwork: TAVIMO_APPROVE_SNAPSHOTS=1 ctest --test-dir build -R Snapshot

class PluginEditorSnapshotTest : public PluginEditorFixture
{
};

TEST_F (PluginEditorSnapshotTest, WindowMatchesTheApprovedPictures)
{
    // Parameters not listed keep the new processor's defaults, so a changed default also changes
    // these pictures.
    const struct
    {
        const char* name;
        std::vector<std::pair<const char*, float>> parameters;
        int channels;
        bool hovered;
    } cases[] = {
        { "Editor-default", {}, 2, false },
        { "Editor-bypassed", { { "bypass", 1.0f } }, 2, false },
        { "Editor-hovered-matched-auto", { { "match", 1.0f }, { "unmatch", 0.0f }, { "autothresh", 1.0f } }, 2, true },
        { "Editor-switches-off-mono", { { "compress", 0.0f }, { "clipon", 0.0f }, { "oversamp", 0.0f } }, 1, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        processor = std::make_unique<TavimoLimiterAudioProcessor>();
        for (const auto& [id, value] : c.parameters)
            setParameter (id, value);

        fillVaryingHistory();
        // Puts the newest point in slot 320, in the middle of the ring, so that reading the slots
        // in plain order would give a different picture.
        processor->historyIndex = 321;
        processor->thresholdDb = -3.0f;
        // Used when the limiter's autoThresholdOn is set: -4.0 plus the larger offset, -1.5, puts
        // the lines at -5.5 dB. Otherwise the -3.0 dB above counts.
        processor->limiter.thresholdDb = -4.0f;
        processor->limiter.autoThresholdOffsetDb[0] = -2.5f;
        processor->limiter.autoThresholdOffsetDb[1] = -1.5f;
        processor->cpuLoad = 0.0456f;
        processor->inputPeak.peakHoldDb = -1.04f;
        processor->outputPeak.peakHoldDb = -0.52f;
        processor->numChannels = c.channels;
        // The editor takes over a channel count only when this flag is raised, so the mono case
        // depends on it.
        processor->channelsChanged = 1;

        auto& e = open();
        e.timerCallback();
        e.hovered = c.hovered ? 1 : 0;
        // Ticks refresh one read-out at random, so the texts are written by hand after the tick to
        // make the picture repeatable.
        e.inputDisplay.setText ("-13.8");
        const bool bypassed = parameter ("bypass") > 0.5f;
        e.matchedDisplay.setText (bypassed ? "N/A" : "-14.2");
        e.outputDisplay.setText (bypassed ? "N/A" : "-9.7");

        // Unlike paint alone, this includes the child components. The fixed scale of 1 keeps the
        // size independent of the display.
        const auto image = e.createComponentSnapshot (e.getLocalBounds(), true, 1.0f);
        // Written before the comparison, and neither check ends the test, so the picture is
        // attempted for every case even after a mismatch.
        EXPECT_TRUE (writeSnapshot (image, c.name, 1));
        EXPECT_TRUE (matchesApproved (image, c.name));
        editor.reset();
    }
}
} // namespace
