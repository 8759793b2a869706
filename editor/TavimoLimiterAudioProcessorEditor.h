#pragma once

#include "ControlSetup.h"
#include "DigiDisplay.h"
#include "KLookAndFeel.h"
#include "ScaledImageLayer.h"
#include "TavimoLimiterAudioProcessor.h"
#include "WaveTableDisplay.h"

#include <atomic>

/**
    The plug-in's 720 x 250 window: five knobs and seven toggle buttons bound to the parameters
    (three of the buttons hidden, reached through click zones and the read-outs), the scrolling
    waveform history with the threshold band, the clipper curve, three loudness read-outs and a
    hover panel with the held peaks and the CPU load.

    Everything runs on the message thread. A 60 Hz timer polls the processor's fields, which are
    relaxed atomics written by the audio thread; the history rings are handed over with the
    processor's historyWriting and historyReading flags.
*/
class TavimoLimiterAudioProcessorEditor final : public juce::AudioProcessorEditor
    , private juce::Timer
    , public juce::Button::Listener
    , public juce::ChangeListener
    , public juce::ChangeBroadcaster
{
public:
    /** Message thread, from the processor's createEditor; both must outlive the editor. */
    TavimoLimiterAudioProcessorEditor (TavimoLimiterAudioProcessor& owner, juce::AudioProcessorValueTreeState& state);
    ~TavimoLimiterAudioProcessorEditor() override;

    /** The pointer moved over the editor's own surface: the hover panel shows from the next repaint. Message thread. */
    void mouseMove (const juce::MouseEvent&) override;

    /** The pointer left the surface (or went onto a child). Message thread. */
    void mouseExit (const juce::MouseEvent&) override;

    /** A press on the background: the lower right corner picks unmatched or matched output,
        anywhere else toggles bypass. Message thread. */
    void mouseDown (const juce::MouseEvent& event) override;

    /** Background, threshold band, history, hover panel, artwork and captions. Message thread. */
    void paint (juce::Graphics& g) override;

    /** Places the knobs, visible buttons, read-outs and curve view proportionally. Message thread. */
    void resized() override;

    /** One tick of the 60 Hz poll of the processor. Message thread. */
    void timerCallback() override;

    /** Reactions to the buttons' click notifications. Message thread. */
    void buttonClicked (juce::Button* button) override;

    /** A press on the output or matched read-out picks that output. Message thread. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    //==============================================================================
    // Display state: written by the timer and the mouse handlers, drawn by paint. Message thread.

    /** Channels of history to draw: the input bus count at opening, then the processor's. */
    int numChannels = 2;
    /** 1 while the pointer moves over the background. */
    int hovered = 0;
    /** The timer's rate in Hz. */
    int timerRate = 60;

    TavimoLimiterAudioProcessor& audioProcessor;
    juce::AudioProcessorValueTreeState& parameterState;

    KLookAndFeel customLookAndFeel;

    AttachedSlider gainSlider;
    AttachedSlider thresholdSlider;
    AttachedSlider lookaheadSlider;
    AttachedSlider clipsoftSlider;
    AttachedSlider kneeSlider;

    AttachedButton oversampButton;
    AttachedButton compressButton;
    AttachedButton cliponButton;
    AttachedButton bypassButton;
    AttachedButton autothreshButton;
    AttachedButton matchButton;
    AttachedButton unmatchButton;

    DigiDisplay inputDisplay;
    DigiDisplay outputDisplay;
    DigiDisplay matchedDisplay;
    WaveTableDisplay clipCurveDisplay;

    /** Picks which loudness read-out a refresh writes. */
    juce::Random random;

    /** The processor's four history rings (null until the first tick that may take them). */
    const std::atomic<float>* ringMaxL = nullptr;
    const std::atomic<float>* ringMaxR = nullptr;
    const std::atomic<float>* ringMinL = nullptr;
    const std::atomic<float>* ringMinR = nullptr;
    /** Copy of the processor's historyIndex: the point being filled. */
    int ringIndex = 0;
    /** Linear gain of the threshold lines, drawn as the band between +gain and -gain. */
    float thresholdGain = 1.0f;
    /** Timer ticks so far. */
    int tickCount = 0;

    juce::Image foregroundImage;
    juce::Image glassImage;
    juce::Typeface::Ptr monoTypeface;
    juce::Typeface::Ptr captionTypeface;

    /** Hover panel lines. */
    juce::String cpuText;
    juce::String peakInText;
    juce::String peakOutText;

    //==============================================================================
    /** True: paint draws the two images from layers resampled once for the display's scale.
        False: it resamples them from the decoded files at every paint, the plain form that
        the layers reproduce. */
    bool drawImagesFromLayers = true;

    /** The areas (editor coordinates) that the last tick asked to repaint, children's included. */
    juce::RectangleList<int> lastTickRepaint;

private:
    /** What the whole surface depends on beyond the history and the hover panel. */
    struct SurfaceState
    {
        float thresholdGain = 0.0f;
        bool bypassed = false;
        bool compressing = false;
        bool clipping = false;
        bool matched = false;
        int channels = 0;

        bool operator== (const SurfaceState& other) const noexcept;
        bool differsOnlyInBand (const SurfaceState& other) const noexcept;
    };

    void initialiseControls();
    void drawHistory (juce::Graphics& g, bool bypassView, float width, float height);

    SurfaceState currentSurface() const;
    juce::Rectangle<int> historyArea() const;
    juce::Rectangle<int> hoverPanelArea() const;
    void repaintWhatChanged();
    void requestRepaint (juce::Rectangle<int> area);
    void requestRepaintUnderForeground (juce::Rectangle<int> area);
    void requestRepaint (juce::Component& child);

    ScaledImageLayer glassLayer;
    ScaledImageLayer foregroundLayer;

    // What the screen shows since the last tick's repaint requests.
    bool surfaceKnown = false;
    SurfaceState paintedSurface;
    int paintedRingIndex = -1;
    juce::Rectangle<int> paintedHistory;
    juce::Rectangle<int> paintedHoverPanel;
    bool hoverPanelShown = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TavimoLimiterAudioProcessorEditor)
};
