#include "EditorTestSupport.h"

#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    EditorTestSupport::parseArguments (argc, argv);

    // A message manager for the components; nothing here opens a window or needs a display.
    const juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
