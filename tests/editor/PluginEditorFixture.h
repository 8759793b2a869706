/*
 * Builds the processor before each test and an editor on demand, and lets tests write the
 * processor's state directly and paint the editor into an image. The usual order is parameters and
 * processor fields first, then open(), then a timer tick by hand, then painting. Parameters go in
 * and come out in their own units.
 */
#pragma once

#include "EditorTestSupport.h"
#include "TavimoLimiterAudioProcessor.h"
#include "TavimoLimiterAudioProcessorEditor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>

/** A real processor and, once opened, its editor; nothing is put on the screen. */
class PluginEditorFixture : public testing::Test
{
protected:
    static inline const juce::StringArray parameterIds { "gain", "threshold", "lookahead", "clipsoft", "knee", "oversamp", "autothresh", "match", "unmatch", "compress", "clipon", "bypass" };

    void setParameter (const juce::String& id, float value)
    {
        auto* p = processor->parameterState.getParameter (id);
        ASSERT_NE (p, nullptr) << id;
        /* The host interface takes values from 0 to 1, so the plain value is converted first. */
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    float parameter (const juce::String& id) const
    {
        return processor->parameterState.getRawParameterValue (id)->load();
    }

    std::map<juce::String, float> allParameters() const
    {
        std::map<juce::String, float> values;
        for (const auto& id : parameterIds)
            values[id] = parameter (id);
        return values;
    }

    TavimoLimiterAudioProcessorEditor& open()
    {
        editor = std::make_unique<TavimoLimiterAudioProcessorEditor> (*processor, processor->parameterState);
        return *editor;
    }

    /** Lets the clicks that buttons post arrive. */
    static void pumpMessages()
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    }

    /** The editor's own surface, without its children. */
    juce::Image paintEditor()
    {
        auto image = EditorTestSupport::blankImage (720, 250);
        juce::Graphics g (image);
        editor->paint (g);
        return image;
    }

    /** A history whose points differ in level, so that an order of reading shows. */
    void fillVaryingHistory()
    {
        for (int i = 0; i < TavimoLimiterAudioProcessor::historySize; ++i)
        {
            /* The level swings between 0.3 and 0.8, and the right maximum goes up to 0.88, so both
               channels stay below full scale. */
            const auto level = 0.3f + 0.5f * std::abs (std::sin ((float) i * 0.05f));
            processor->historyMaxL[(size_t) i] = level;
            processor->historyMinL[(size_t) i] = -level * 0.9f;
            processor->historyMaxR[(size_t) i] = level * 1.1f;
            processor->historyMinR[(size_t) i] = -level;
        }
    }

    /* Declared before the editor and so destroyed after it, because the editor works on this
       processor. A test that replaces the processor resets the editor first for the same reason. */
    std::unique_ptr<TavimoLimiterAudioProcessor> processor = std::make_unique<TavimoLimiterAudioProcessor>();
    std::unique_ptr<TavimoLimiterAudioProcessorEditor> editor;
};
