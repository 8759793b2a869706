# Settings shared by every target of the project.

# The project's own warning flags. JUCE's headers reach our code as system headers, so the
# warnings GCC 12 raises inside them (-Wdangling-pointer in juce_ListenerList.h) stay out.
add_library (tavimo_warnings INTERFACE)
target_link_libraries (tavimo_warnings INTERFACE juce::juce_recommended_warning_flags)
if (TAVIMO_WARNINGS_AS_ERRORS)
    target_compile_options (tavimo_warnings INTERFACE -Werror)
endif()

add_library (tavimo_config INTERFACE)
target_link_libraries (tavimo_config INTERFACE juce::juce_recommended_config_flags)
target_compile_definitions (tavimo_config INTERFACE
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    # Debian's JUCE links no FLAC or Ogg; nothing here reads audio files.
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0)
