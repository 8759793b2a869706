// JUCE includes <jpeglib.h> inside a namespace of its own and then names libjpeg's `boolean`
// in it. Under MinGW libjpeg takes that type from the Windows headers, which JUCE has read
// before, so it sits at global scope only; this brings it into JUCE's namespace.
#include_next <jpeglib.h>
using ::boolean;
