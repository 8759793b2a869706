#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

// Last: Xlib's macros (None, Bool) clash with names in the headers above.
#include <X11/Xlib.h>

namespace
{
// Xlib's default handler ends the process on any error, and a bare X server without a window
// manager answers some of the plug-in's harmless requests (atoms it never interned) with one.
int ignoreXError (Display*, XErrorEvent*)
{
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    XSetErrorHandler (ignoreXError);

    const juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
