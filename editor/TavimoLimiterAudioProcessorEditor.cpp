/*
 * Shows the limiter's level history, threshold band, read-outs and controls, and turns clicks into
 * parameter changes. A timer copies values from the processor into the editor's fields and asks
 * for repaints of the parts that changed, and paint then draws from those fields and from the
 * history rings. Clicks on the artwork and on two read-outs are passed to hidden buttons, whose
 * attachments carry the state to the parameters. Flags shared with the processor keep the reading
 * and writing of the history apart. The code that computes repaint areas repeats the geometry of
 * the drawing code, so the two have to change together.
 */
#include "TavimoLimiterAudioProcessorEditor.h"

#include "EditorVariant.h"
#include "TypefaceFont.h"

#include <TavimoBinaryData.h>

#include <cmath>
#include <cstring>

namespace
{
// Levels below this count as silence in the history.
constexpr float silence = 1e-11f;

// ln 10 / 20: dB to linear gain.
constexpr float dbToGainFactor = 0.115129255f;

// Gives a fixed number of decimals: -14.26 with one place becomes "-14.3".
juce::String withDecimals (float value, int places)
{
    return juce::String (value, places);
}
} // namespace

TavimoLimiterAudioProcessorEditor::TavimoLimiterAudioProcessorEditor (TavimoLimiterAudioProcessor& owner, juce::AudioProcessorValueTreeState& state)
    : juce::AudioProcessorEditor (owner), audioProcessor (owner), parameterState (state)
{
    numChannels = owner.getMainBusNumInputChannels();

    foregroundImage = juce::ImageFileFormat::loadFrom (BinaryData::TLfg_1440x500_png, (size_t) BinaryData::TLfg_1440x500_pngSize);
    glassImage = juce::ImageFileFormat::loadFrom (BinaryData::square_glass_png, (size_t) BinaryData::square_glass_pngSize);
    // The image was decoded for this editor alone, so fading it alters no shared copy. It has to
    // happen before the first paint, since the layer does not notice pixels altered in place.
    glassImage.multiplyAllAlphas (0.2f);

    // Both views cover every pixel, so nothing behind the editor needs painting.
    setOpaque (true);

    // Runs resized before the controls are children; they keep the bounds it gives them.
    setSize (720, 250);

    monoTypeface = juce::Typeface::createSystemTypefaceFor (BinaryData::NotoSansMonoBold_ttf, (size_t) BinaryData::NotoSansMonoBold_ttfSize);
    captionTypeface = juce::Typeface::createSystemTypefaceFor (BinaryData::LexendDecaMedium_ttf, (size_t) BinaryData::LexendDecaMedium_ttfSize);

    setLookAndFeel (&customLookAndFeel);
    initialiseControls();

    // Set before the timer starts, because timerCallback derives its slower rates from it. The
    // timer starts last, so the first tick finds the controls set up.
    timerRate = 60;
    startTimerHz (timerRate);
}

TavimoLimiterAudioProcessorEditor::~TavimoLimiterAudioProcessorEditor()
{
    stopTimer();
    // The base class outlives the members, so it must let go of the look-and-feel member before
    // that is destroyed.
    setLookAndFeel (nullptr);
}

// Order matters here. Each setupButton call applies the parameter's value to the button, and the
// code further down reads those toggle states to decide which knobs to show and which read-out to
// dim. A button whose parameter is on already calls buttonClicked during its setup.
void TavimoLimiterAudioProcessorEditor::initialiseControls()
{
    auto* look = &customLookAndFeel;
    auto* listener = static_cast<juce::Button::Listener*> (this);

    setupButton (autothreshButton, true, *this, listener, parameterState, look, "Auto", "autothresh");
    setupButton (oversampButton, true, *this, listener, parameterState, look, "O/S", "oversamp");
    // This button, "unmatch" and "bypass" stay hidden. They hold the state and the attachment,
    // while mouseDown and changeListenerCallback click them from code.
    setupButton (matchButton, false, *this, listener, parameterState, look, "Match", "match");
    setupButton (unmatchButton, false, *this, listener, parameterState, look, "Unmatch", "unmatch");

    // When both are on, joining the group switches "match" off (with notification).
    matchButton.button.setRadioGroupId (1, juce::sendNotification);
    // Follows both setups, since the group acts on the toggle states they have set and looks for
    // its members among the children of one parent. The notification also reaches the attachment
    // of the button switched off, so its parameter follows.
    unmatchButton.button.setRadioGroupId (1, juce::sendNotification);

    setupButton (compressButton, true, *this, listener, parameterState, look, "Compress", "compress");
    setupButton (cliponButton, true, *this, listener, parameterState, look, "Clip", "clipon");
    setupButton (bypassButton, false, *this, listener, parameterState, look, "Bypass", "bypass");

    setupSlider (gainSlider, true, *this, parameterState, look, "gain");
    setupSlider (thresholdSlider, true, *this, parameterState, look, "threshold");

    const bool compressing = compressButton.button.getToggleState();
    setupSlider (lookaheadSlider, compressing, *this, parameterState, look, "lookahead");
    setupSlider (kneeSlider, compressing, *this, parameterState, look, "knee");

    const bool clipping = cliponButton.button.getToggleState();
    setupSlider (clipsoftSlider, clipping, *this, parameterState, look, "clipsoft");

    if (clipping)
        addAndMakeVisible (clipCurveDisplay, -1);
    else
        addChildComponent (clipCurveDisplay, -1);

    addAndMakeVisible (inputDisplay, -1);
    addAndMakeVisible (outputDisplay, -1);
    // Sets the dimming from the final toggle states, whatever buttonClicked wrote while the
    // buttons were being set up.
    outputDisplay.dimmed = matchButton.button.getToggleState() ? 1 : 0;
    outputDisplay.addChangeListener (this);

    addAndMakeVisible (matchedDisplay, -1);
    matchedDisplay.dimmed = unmatchButton.button.getToggleState() ? 1 : 0;
    matchedDisplay.addChangeListener (this);
}

//==============================================================================
void TavimoLimiterAudioProcessorEditor::mouseMove (const juce::MouseEvent&)
{
    // Only records the state: the next tick that reads the history asks for the panel's repaint.
    // Moving onto a child component, such as a knob, counts as leaving the editor and hides the
    // panel.
    hovered = 1;
}

void TavimoLimiterAudioProcessorEditor::mouseExit (const juce::MouseEvent&)
{
    hovered = 0;
}

// Receives the presses that no child component takes. At 720 by 250 the output zones start at x =
// 548. On Windows, y from 223 down picks unmatched and y from 203 to 222 picks matched. A press
// anywhere else toggles bypass.
void TavimoLimiterAudioProcessorEditor::mouseDown (const juce::MouseEvent& event)
{
    const auto bounds = getLocalBounds();
    const auto width = (float) bounds.getWidth();
    const auto height = (float) bounds.getHeight();
    const float fx = (float) event.getMouseDownX() / width;
    const float fy = (float) event.getMouseDownY() / height;

    // Tested first, because a press this low also passes the test for the matched zone.
    if (fx > 0.76f && fy > EditorVariant::unmatchZoneTop)
        unmatchButton.button.triggerClick();
    else if (fx > 0.76f && fy > EditorVariant::matchZoneTop)
        matchButton.button.triggerClick();
    else
        bypassButton.button.triggerClick();
}

// Runs for clicks and also when an attachment applies a changed parameter, so the controls follow
// the host too. The captions need no work here: the timer sees the new toggle states through
// currentSurface and repaints.
void TavimoLimiterAudioProcessorEditor::buttonClicked (juce::Button* button)
{
    if (button == &matchButton.button)
    {
        // The new dimming shows when the timer next refreshes each read-out, since nothing is
        // repainted here.
        outputDisplay.dimmed = 1;
        matchedDisplay.dimmed = 0;
    }
    else if (button == &unmatchButton.button)
    {
        outputDisplay.dimmed = 0;
        matchedDisplay.dimmed = 1;
    }
    else if (button == &bypassButton.button)
    {
        // Writes both read-outs at once, because the timer refreshes them only on some ticks and
        // in random order.
        if (bypassButton.button.getToggleState())
        {
            matchedDisplay.setText ("N/A");
            matchedDisplay.repaint();
            outputDisplay.setText ("N/A");
            outputDisplay.repaint();
        }
        else
        {
            matchedDisplay.setText (withDecimals (audioProcessor.matchedLufs.load (std::memory_order_relaxed), 1));
            matchedDisplay.repaint();
            outputDisplay.setText (withDecimals (audioProcessor.outputLufs.load (std::memory_order_relaxed), 1));
            outputDisplay.repaint();
        }
    }
    else if (button == &compressButton.button)
    {
        const bool on = compressButton.button.getToggleState();
        lookaheadSlider.slider.setVisible (on);
        kneeSlider.slider.setVisible (on);
    }
    else if (button == &cliponButton.button)
    {
        const bool on = cliponButton.button.getToggleState();
        clipsoftSlider.slider.setVisible (on);
        clipCurveDisplay.setVisible (on);
    }
}

void TavimoLimiterAudioProcessorEditor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // The read-outs pick the output they show: a press on the output one selects unmatched, a
    // press on the matched one selects matched. In a radio group, clicking the button that is
    // already on leaves it on.
    if (source == &outputDisplay)
        unmatchButton.button.triggerClick();
    else if (source == &matchedDisplay)
        matchButton.button.triggerClick();
}

//==============================================================================
void TavimoLimiterAudioProcessorEditor::resized()
{
    const auto bounds = getLocalBounds();
    const auto W = (float) bounds.getWidth();
    const auto H = (float) bounds.getHeight();
    // Positions are fractions of the editor's size, and knobs are sized by the width alone so that
    // they stay square. A width of 720 gives a side of 79.2.
    const float knobSide = 0.11f * W;

    clipCurveDisplay.setBounds ((int) (0.673f * W), (int) (0.777f * H), (int) ((double) W * 0.09), (int) (0.145f * H));
    placeCentredSquare (gainSlider.slider, 0.795f * W, 0.17f * H, knobSide);
    placeCentredSquare (thresholdSlider.slider, 0.885f * W, 0.17f * H, knobSide);
    placeCentredSquare (lookaheadSlider.slider, 0.266f * W, 0.9f * H, knobSide);
    placeCentredSquare (kneeSlider.slider, 0.425f * W, 0.9f * H, knobSide);
    placeCentredSquare (clipsoftSlider.slider, 0.626f * W, 0.9f * H, knobSide);
    placeCentred (oversampButton.button, 0.041f * W, 0.866f * H, 0.045f * W, 0.08f * H);
    placeCentred (compressButton.button, 0.165f * W, 0.866f * H, 0.1f * W, 0.08f * H);
    placeCentred (cliponButton.button, 0.552f * W, 0.866f * H, 0.05f * W, 0.08f * H);
    placeCentred (autothreshButton.button, 0.958f * W, 0.192f * H, 0.055f * W, 0.08f * H);
    // The three read-outs share one column and one size. At 720 by 250 they are 50 by 16 at x =
    // 635, and 16 is also the fixed text height they draw with.
    inputDisplay.setBounds ((int) (0.882f * W), (int) (0.768f * H), (int) (0.07f * W), (int) (0.065f * H));
    matchedDisplay.setBounds ((int) (0.882f * W), (int) (0.842f * H), (int) (0.07f * W), (int) (0.065f * H));
    outputDisplay.setBounds ((int) (0.882f * W), (int) (0.916f * H), (int) (0.07f * W), (int) (0.065f * H));
}

//==============================================================================
void TavimoLimiterAudioProcessorEditor::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds();
    const auto W = (float) bounds.getWidth();
    const auto H = (float) bounds.getHeight();
    const float tg = thresholdGain;
    // A gain of 1 reaches a quarter of the height on either side of the centre line, the same
    // scale as the history bars. With H = 250 and a gain of 0.5, the band runs from 93.75 to
    // 156.25 and is 62.5 high.
    const float bandTop = (0.5f - 0.25f * tg) * H;
    const float bandBottom = (0.5f + 0.25f * tg) * H;
    const float bandHeight = 0.5f * H * tg;
    const bool bypassView = bypassButton.button.getToggleState();

    const auto black = juce::Colour::fromFloatRGBA (0.0f, 0.0f, 0.0f, 1.0f);

    if (bypassView)
    {
        g.fillAll (black);

        g.setColour (juce::Colour::fromFloatRGBA (0.2f, 1.0f, 1.0f, 0.2f));
        g.setFont (fontWithTypeface (monoTypeface));
        // Changes only the height of the font set just before, so the two calls cannot be swapped.
        g.setFont (100.0f);
        g.drawFittedText ("BYPASSED", 0, 0, (int) W, (int) H, juce::Justification::centred, 1, 0.0f);

        drawHistory (g, true, W, H);

        // Each view leaves behind its own colour for the two threshold lines drawn after the
        // branches.
        g.setColour (juce::Colour::fromFloatRGBA (0.5f, 0.5f, 0.5f, 0.2f));
    }
    else
    {
        const auto deepBlue = juce::Colour::fromFloatRGBA (0.0f, 0.0f, 0.3f, 1.0f);

        g.setGradientFill (juce::ColourGradient (black, 0.0f, 0.0f, deepBlue, 0.0f, bandTop, false));
        g.fillRect (0.0f, 0.0f, W, bandTop);
        g.setGradientFill (juce::ColourGradient (deepBlue, 0.0f, bandBottom, black, 0.0f, H, false));
        // The same height as the upper fill, as the band is symmetric. The two gradients and the
        // black band together cover the full height, which an opaque component must do.
        g.fillRect (0.0f, bandBottom, W, (0.5f - 0.25f * tg) * H);

        g.setColour (black);
        g.fillRect (0.0f, bandTop, W, bandHeight);

        drawHistory (g, false, W, H);

        g.setColour (juce::Colour::fromFloatRGBA (0.5f, 0.5f, 0.0f, 1.0f));
    }

    // Each line is 3 pixels thick, centred on the band's edge, and drawn after the history so that
    // it stays visible over the bars.
    g.fillRect (0.0f, bandTop - 1.5f, W, 3.0f);
    g.fillRect (0.0f, bandBottom - 1.5f, W, 3.0f);

    if (hovered != 0 && ! bypassView)
    {
        g.setColour (juce::Colour::fromFloatRGBA (0.0f, 0.0f, 0.0f, 0.8f));
        // hoverPanelArea repeats this rectangle, the font height, the centre and the first and
        // last baselines. A change here must be made there as well, or parts of the panel are not
        // repainted.
        g.fillRect (0.01f * W, 0.395f * H, 0.195f * W, 0.21f * H);

        g.setFont (fontWithTypeface (monoTypeface));
        g.setFont (15.0f);
        g.setColour (juce::Colour::fromFloatRGBA (0.7f, 0.7f, 0.0f, 1.0f));

        const auto centreX = (int) (0.107f * W);
        g.drawSingleLineText (peakInText, centreX, (int) (0.45f * H), juce::Justification::centred);
        g.drawSingleLineText (peakOutText, centreX, (int) (0.495f * H), juce::Justification::centred);
        g.drawSingleLineText ("(last 3s)", centreX, (int) (0.54f * H), juce::Justification::centred);
        g.drawSingleLineText (cpuText, centreX, (int) (0.585f * H), juce::Justification::centred);
    }

    const auto white = juce::Colour::fromFloatRGBA (1.0f, 1.0f, 1.0f, 1.0f);
    const auto halfWhite = juce::Colour::fromFloatRGBA (1.0f, 1.0f, 1.0f, 0.5f);
    // Images are drawn with the current colour's opacity. Without this line the bypass view's
    // alpha of 0.2, left from the threshold lines, would fade the artwork.
    g.setColour (white);

    if (! bypassView)
    {
        const juce::Rectangle<int> glassArea (0, (int) bandTop, (int) W, (int) bandHeight);

        // The layer takes only the part inside the editor, because a gain above 2 makes the band
        // taller than the view: a gain of 3 gives 375 rows for H = 250. The glass layer is rebuilt
        // when a move of the threshold changes this rectangle.
        if (drawImagesFromLayers)
            glassLayer.draw (g, glassImage, glassArea, glassArea.getIntersection (bounds));
        else
            ScaledImageLayer::drawDirectly (g, glassImage, glassArea);
    }

    // The artwork is drawn at half its pixel size into the editor's fixed area.
    const juce::Rectangle<int> foregroundArea (0, 0, 720, 250);

    if (drawImagesFromLayers)
        foregroundLayer.draw (g, foregroundImage, foregroundArea, foregroundArea);
    else
        ScaledImageLayer::drawDirectly (g, foregroundImage, foregroundArea);

    // The captions stand in the lowest rows; a repaint above them need not lay out their text.
    const int captionsTop = (int) (0.888f * H) - (int) EditorVariant::largeCaptionHeight - 2;

    // With H = 250 the highest caption has its baseline at 222. On Windows that gives 222 - 21 - 2
    // = 199, so a repaint that ends at or above row 199 stops here.
    if (g.getClipBounds().getBottom() <= captionsTop)
        return;

    g.setFont (fontWithTypeface (captionTypeface));
    const auto caption = [&] (const char* text, float x, float y, juce::Justification justification)
    {
        // y is the text's baseline. x is the left end for left justification and the right end for
        // right justification, so both output captions end at x = 630, just before the read-outs.
        g.drawSingleLineText (text, (int) x, (int) y, justification);
    };

    if (compressButton.button.getToggleState())
    {
        g.setFont (EditorVariant::smallCaptionHeight);
        caption ("Fast", 0.201f * W, 0.96f * H, juce::Justification::left);
        caption ("Slow", 0.296f * W, 0.96f * H, juce::Justification::left);
        g.setFont (EditorVariant::largeCaptionHeight);
        caption ("Knee", 0.334f * W, 0.888f * H, juce::Justification::left);
    }

    if (cliponButton.button.getToggleState())
    {
        g.setFont (EditorVariant::smallCaptionHeight);
        caption ("Hard", 0.555f * W, 0.96f * H, juce::Justification::left);
        caption ("Soft", 0.655f * W, 0.96f * H, juce::Justification::left);
    }

    g.setFont (EditorVariant::largeCaptionHeight);
    const bool matched = matchButton.button.getToggleState();
    // The chosen output's caption is fully white and the other one half transparent. With "match"
    // off, "Unmatched" is the bright one.
    g.setColour (matched ? white : halfWhite);
    caption ("Matched", 0.875f * W, 0.895f * H, juce::Justification::right);
    g.setColour (matched ? halfWhite : white);
    caption ("Unmatched", 0.875f * W, 0.971f * H, juce::Justification::right);
}

void TavimoLimiterAudioProcessorEditor::drawHistory (juce::Graphics& g, bool bypassView, float W, float H)
{
    // The ring pointers are null until a tick has found the processor not writing. Returning here,
    // before historyReading is set, avoids leaving that flag on.
    if (ringMaxL == nullptr || ringMaxR == nullptr || ringMinL == nullptr || ringMinR == nullptr)
        return;

    const auto load = [] (const std::atomic<float>* ring, int index)
    { return ring[index].load (std::memory_order_relaxed); };
    // Level 1 lies at a quarter of the height, 0 in the middle and -1 at three quarters: 62.5, 125
    // and 187.5 for H = 250.
    const auto levelY = [H] (float level)
    { return (0.5f - 0.25f * level) * H; };

    const float barWidth = 0.0018f * W;
    const auto clip = g.getClipBounds().toFloat();
    const auto fillBar = [&] (float x, float maximum, float minimum)
    {
        if (minimum < -silence || maximum > silence)
            g.fillRect (x, levelY (maximum), barWidth, 0.25f * (maximum - minimum) * H + 1.0f);
        else
            g.fillRect (x, 0.5f * H, barWidth, 1.0f);
    };

    const bool stereo = numChannels >= 2;
    const auto bypassColour = juce::Colour::fromFloatRGBA (0.5f, 0.5f, 0.5f, 0.5f);
    const auto firstColour = juce::Colour::fromFloatRGBA (0.0f, 0.8f, 1.0f, 1.0f);
    const auto secondColour = juce::Colour::fromFloatRGBA (1.0f, 0.0f, 1.0f, 1.0f);

    if (bypassView)
        g.setColour (bypassColour);

    // The audio thread drops its blocks' history while this is set.
    audioProcessor.historyReading.store (1, std::memory_order_relaxed);

    // Walks back over 499 of the ring's 1000 points, starting just before ringIndex. Inside this
    // loop use continue and not return, or the reading flag would stay set.
    for (int i = 0; i < 499; ++i)
    {
        // Adding 999 steps back without going negative: ringIndex 0 with i = 0 gives 999, and with
        // i = 498 it gives 501.
        const int index = (ringIndex + 999 - i) % 1000;
        // The factor is 1 / 499, so the points spread over the whole width from right to left.
        // With W = 720, i = 0 lies at x = 718 and i = 498 at about 0.4, roughly 1.44 pixels apart.
        const float x = (1.0f - (float) i * 0.002004008f) * (W - 1.0f) - 1.0f;

        // A bar beside the area being repainted would change no pixel.
        if (x + barWidth + 1.0f < clip.getX() || x - 1.0f > clip.getRight())
            continue;

        const float maxL = load (ringMaxL, index);
        const float minL = load (ringMinL, index);

        if (bypassView)
        {
            // Both channels use the same half-transparent grey, so the levels they share come out
            // denser.
            if (stereo)
                fillBar (x, load (ringMaxR, index), load (ringMinR, index));

            fillBar (x, maxL, minL);
            continue;
        }

        if (stereo)
        {
            // Only what reaches beyond the first channel's bar shows of the second.
            const float maxR = load (ringMaxR, index);
            const float minR = load (ringMinR, index);
            g.setColour (secondColour);

            if (minR < -silence || maxR > silence)
            {
                if (minR < minL)
                {
                    // The lower piece starts at the first channel's minimum, or at the second's
                    // own maximum if its bar lies wholly below. With minL = -0.2, minR = -0.5 and
                    // maxR = 0.4 it runs from -0.2 to -0.5, 19.75 high at H = 250.
                    const float top = juce::jmin (minL, maxR);
                    g.fillRect (x, levelY (top), barWidth, 0.25f * (top - minR) * H + 1.0f);
                }

                if (maxR > maxL)
                    g.fillRect (x, levelY (maxR), barWidth, 0.25f * (maxR - juce::jmax (maxL, minR)) * H + 1.0f);
            }
            else
            {
                g.fillRect (x, 0.5f * H, barWidth, 1.0f);
            }
        }

        g.setColour (firstColour);
        // Drawn after the second channel, so it covers the extra pixel by which the pieces above
        // reach into this bar.
        fillBar (x, maxL, minL);
    }

    audioProcessor.historyReading.store (0, std::memory_order_relaxed);
}

//==============================================================================
void TavimoLimiterAudioProcessorEditor::timerCallback()
{
    auto& owner = audioProcessor;
    auto& limiter = owner.limiter;
    constexpr auto relaxed = std::memory_order_relaxed;

    // Collects the areas requested during this one tick. Both requestRepaint overloads add to it,
    // so repaints should go through them and not straight to JUCE.
    lastTickRepaint.clear();

    if (owner.channelsChanged.load (relaxed) != 0)
    {
        numChannels = owner.numChannels.load (relaxed);
        owner.channelsChanged.store (0, relaxed);
    }

    // While the audio thread is writing, this whole block is skipped and the editor keeps its
    // previous values. The next tick tries again, about 17 ms later at 60 Hz.
    if (owner.historyWriting.load (relaxed) == 0)
    {
        ringMaxL = owner.historyMaxL.data();
        ringMaxR = owner.historyMaxR.data();
        ringMinL = owner.historyMinL.data();
        ringMinR = owner.historyMinR.data();
        ringIndex = owner.historyIndex.load (relaxed);

        float lineDb = owner.thresholdDb.load (relaxed);

        if (limiter.autoThresholdOn.load (relaxed) != 0)
        {
            const float offset0 = limiter.autoThresholdOffsetDb[0].load (relaxed);
            // With two or more channels the larger of the first two offsets counts, so the line
            // shows the higher threshold. A threshold of -10 dB with offsets of -3 and -1 gives
            // -11 dB.
            const float offset = numChannels < 2 ? offset0 : juce::jmax (limiter.autoThresholdOffsetDb[1].load (relaxed), offset0);
            lineDb = limiter.thresholdDb.load (relaxed) + offset;
        }

        // For example, 0 dB gives 1 and -6 dB gives about 0.501.
        thresholdGain = std::exp (lineDb * dbToGainFactor);

        cpuText = "DSP: " + withDecimals (owner.cpuLoad.load (relaxed) * 100.0f, 2) + "% CPU core";
        peakInText = "Peak in:  " + withDecimals (owner.inputPeak.peakHoldDb.load (relaxed), 1) + "dBFS";
        peakOutText = "Peak out: " + withDecimals (owner.outputPeak.peakHoldDb.load (relaxed), 1) + "dBFS";

        // Called last, since it compares the gain and ring index just stored and measures the
        // panel texts just built.
        repaintWhatChanged();
    }

    // Refreshes about 15 times a second: 60 / 15 = 4 ticks. The lower limit of 1 keeps a slow
    // timer from causing a modulo by zero.
    const int readoutDivisor = timerRate / 15 < 2 ? 1 : timerRate / 15;

    if (tickCount % readoutDivisor == 0)
    {
        // One draw decides which read-out changes, so they do not all change at once. Each has
        // about a third of the chances, roughly five updates a second at 60 Hz. The input read-out
        // is tested before bypass and so keeps running while bypassed.
        const float v = random.nextFloat();

        if (v <= 0.3333f)
        {
            inputDisplay.setText (withDecimals (owner.inputLufs.load (relaxed), 1));
            requestRepaint (inputDisplay);
        }
        else if (bypassButton.button.getToggleState())
        {
            matchedDisplay.setText ("N/A");
            requestRepaint (matchedDisplay);
            outputDisplay.setText ("N/A");
            requestRepaint (outputDisplay);
        }
        else if ((double) v > 0.6666)
        {
            outputDisplay.setText (withDecimals (owner.outputLufs.load (relaxed), 1));
            requestRepaint (outputDisplay);
        }
        else
        {
            matchedDisplay.setText (withDecimals (owner.matchedLufs.load (relaxed), 1));
            requestRepaint (matchedDisplay);
        }
    }

    // Refreshes about five times a second, every 60 / 5 = 12 ticks.
    const int curveDivisor = timerRate / 5 < 2 ? 1 : timerRate / 5;

    if (tickCount % curveDivisor == 0)
    {
        // Hands over a pointer to the limiter's own table and copies no values.
        clipCurveDisplay.table = limiter.softClipTable.data();
        requestRepaint (clipCurveDisplay);
    }

    ++tickCount;
}

//==============================================================================
bool TavimoLimiterAudioProcessorEditor::SurfaceState::operator== (const SurfaceState& other) const noexcept
{
    // Bitwise, so that a NaN gain equals itself and does not repaint every tick.
    return std::memcmp (&thresholdGain, &other.thresholdGain, sizeof (float)) == 0 && bypassed == other.bypassed && compressing == other.compressing && clipping == other.clipping && matched == other.matched && channels == other.channels;
}

bool TavimoLimiterAudioProcessorEditor::SurfaceState::differsOnlyInBand (const SurfaceState& other) const noexcept
{
    auto same = other;
    // Takes over this state's gain, so the comparison ignores it. Two fully equal states also give
    // true, so the caller checks first that they differ at all.
    same.thresholdGain = thresholdGain;
    return same == *this;
}

// Gathers the values that affect more than the history and the hover panel. Anything new that
// paint shows outside those two must be added here and to operator==, or its change will not
// trigger a repaint.
TavimoLimiterAudioProcessorEditor::SurfaceState TavimoLimiterAudioProcessorEditor::currentSurface() const
{
    SurfaceState state;
    state.thresholdGain = thresholdGain;
    state.bypassed = bypassButton.button.getToggleState();
    state.compressing = compressButton.button.getToggleState();
    state.clipping = cliponButton.button.getToggleState();
    state.matched = matchButton.button.getToggleState();
    state.channels = numChannels;
    return state;
}

juce::Rectangle<int> TavimoLimiterAudioProcessorEditor::historyArea() const
{
    if (ringMaxL == nullptr || ringMaxR == nullptr || ringMinL == nullptr || ringMinR == nullptr)
        return {};

    const auto H = (float) getHeight();

    // Every bar lies between the highest and the lowest level of its point, one pixel lower at
    // the bottom; silent points draw on the centre line. A NaN level draws nothing.
    float highest = 0.0f;
    float lowest = 0.0f;

    // Visits the same points as drawHistory, so both loops must keep the same count and index. All
    // four rings are read even for one channel, which can only make the area larger.
    for (int i = 0; i < 499; ++i)
    {
        const int index = (ringIndex + 999 - i) % 1000;

        for (const auto* ring : { ringMaxL, ringMinL, ringMaxR, ringMinR })
        {
            const float level = ring[index].load (std::memory_order_relaxed);
            // The running value is passed first, because jmax and jmin then keep it when the level
            // is NaN.
            highest = juce::jmax (highest, level);
            lowest = juce::jmin (lowest, level);
        }
    }

    // Limiting before the conversion to int keeps huge or infinite levels within its range. Levels
    // from -0.5 to 0.5 at H = 250 give 93.75 and 157.25, and with the margins rows 92 up to 159.
    const float top = juce::jlimit (-1.0f, H + 1.0f, (0.5f - 0.25f * highest) * H);
    const float bottom = juce::jlimit (-1.0f, H + 1.0f, (0.5f - 0.25f * lowest) * H + 1.0f);
    const int y0 = (int) std::floor (top) - 1;
    const int y1 = (int) std::ceil (bottom) + 1;
    return juce::Rectangle<int> (0, y0, getWidth(), y1 - y0).getIntersection (getLocalBounds());
}

juce::Rectangle<int> TavimoLimiterAudioProcessorEditor::hoverPanelArea() const
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();
    auto area = juce::Rectangle<float> (0.01f * W, 0.395f * H, 0.195f * W, 0.21f * H).getSmallestIntegerContainer();

    // The lines are centred on the panel and may be wider than it.
    auto font = fontWithTypeface (monoTypeface);
    font.setHeight (15.0f);
    float widest = font.getStringWidthFloat ("(last 3s)");

    for (const auto* text : { &peakInText, &peakOutText, &cpuText })
        widest = juce::jmax (widest, font.getStringWidthFloat (*text));

    // Truncated to int first, as paint does, so that the measured text sits where it is drawn. The
    // 3-pixel margin added below allows for glyphs that reach beyond their measured box.
    const auto centreX = (float) (int) (0.107f * W);
    const auto top = (float) (int) (0.45f * H) - font.getAscent();
    const auto bottom = (float) (int) (0.585f * H) + font.getDescent();
    const auto textArea = juce::Rectangle<float> (centreX - 0.5f * widest, top, widest, bottom - top).expanded (3.0f).getSmallestIntegerContainer();
    return area.getUnion (textArea).getIntersection (getLocalBounds());
}

// Compares the current state with what was last requested and asks for the smallest area that
// covers the difference. If neither the surface nor the ring index changed and no panel is or was
// showing, it requests nothing.
void TavimoLimiterAudioProcessorEditor::repaintWhatChanged()
{
    const auto surface = currentSurface();
    const bool panelShown = hovered != 0 && ! surface.bypassed;

    // The band, the captions or the view changed: the whole surface is new. The band lies under
    // the foreground, so a move of the band alone leaves where the foreground is opaque alone.
    if (! surfaceKnown || ! (surface == paintedSurface))
    {
        const bool bandOnly = surfaceKnown && surface.differsOnlyInBand (paintedSurface);
        surfaceKnown = true;
        paintedSurface = surface;
        // The large repaint covers the bars and the panel too, so their records are brought up to
        // date here. Otherwise the next tick would work from old areas.
        paintedRingIndex = ringIndex;
        paintedHistory = historyArea();
        paintedHoverPanel = panelShown ? hoverPanelArea() : juce::Rectangle<int>();
        hoverPanelShown = panelShown;

        if (bandOnly)
            requestRepaintUnderForeground (getLocalBounds());
        else
            requestRepaint (getLocalBounds());

        return;
    }

    // The history moves only when a point is completed; the new bars and the old ones.
    if (ringIndex != paintedRingIndex)
    {
        const auto area = historyArea();
        // The union includes the previous area because bars that have moved away must be painted
        // over.
        requestRepaintUnderForeground (area.getUnion (paintedHistory));
        paintedHistory = area;
        paintedRingIndex = ringIndex;
    }

    // The panel's lines change with every tick while it shows; its old extent goes too.
    if (panelShown || hoverPanelShown)
    {
        const auto area = panelShown ? hoverPanelArea() : juce::Rectangle<int>();
        // When the pointer leaves, the new area is empty and the union is the old panel, which
        // clears it once. After that both flags are false and this block is skipped.
        requestRepaintUnderForeground (area.getUnion (paintedHoverPanel));
        paintedHoverPanel = area;
        hoverPanelShown = panelShown;
    }
}

void TavimoLimiterAudioProcessorEditor::requestRepaint (juce::Rectangle<int> area)
{
    if (area.isEmpty())
        return;

    lastTickRepaint.add (area);
    repaint (area);
}

void TavimoLimiterAudioProcessorEditor::requestRepaintUnderForeground (juce::Rectangle<int> area)
{
    // Only what the band, the history and the panel can change: not where the foreground is opaque.
    juce::RectangleList<int> changeable (area);

    // Before the foreground's first draw its opaque area is empty, so nothing is taken away and
    // the full area is repainted. Without layers there is no such record, and the same applies.
    if (drawImagesFromLayers)
        changeable.subtract (foregroundLayer.getOpaqueArea());

    // Parts are requested one by one, since a single rectangle around them would bring the opaque
    // areas back in.
    for (const auto& part : changeable)
        requestRepaint (part);
}

void TavimoLimiterAudioProcessorEditor::requestRepaint (juce::Component& child)
{
    // The child's bounds are in the editor's coordinates, like the other areas in this list.
    lastTickRepaint.add (child.getBounds());
    child.repaint();
}
