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

# The folder that holds JUCE's modules, for including their headers as system headers.
get_target_property (TAVIMO_JUCE_MODULES_DIR juce::juce_core INTERFACE_INCLUDE_DIRECTORIES)

# The major version of that JUCE, from its own header: a few checks expect what each JUCE does.
file (STRINGS "${TAVIMO_JUCE_MODULES_DIR}/juce_core/system/juce_StandardHeader.h" juce_major_line
    REGEX "^#define[ \t]+JUCE_MAJOR_VERSION[ \t]+[0-9]+")
if (NOT juce_major_line MATCHES "JUCE_MAJOR_VERSION[ \t]+([0-9]+)")
    message (FATAL_ERROR "No JUCE_MAJOR_VERSION in ${TAVIMO_JUCE_MODULES_DIR}/juce_core/system/juce_StandardHeader.h")
endif()
set (TAVIMO_JUCE_MAJOR_VERSION "${CMAKE_MATCH_1}")

# A GPL project may leave JUCE 7's splash out, which would cover the editor's lower right
# corner. JUCE 8 has none, and warns about the setting.
if (TAVIMO_JUCE_MAJOR_VERSION LESS 8)
    target_compile_definitions (tavimo_config INTERFACE JUCE_DISPLAY_SPLASH_SCREEN=0)
endif()

# Targets that compile JUCE's module sources themselves (the plug-in's shared code) cannot
# take the warning flags target-wide: they go on our own source files only.
function (tavimo_add_warnings_to_sources)
    set (flags $<TARGET_PROPERTY:juce::juce_recommended_warning_flags,INTERFACE_COMPILE_OPTIONS>)

    if (TAVIMO_WARNINGS_AS_ERRORS)
        list (APPEND flags -Werror)
    endif()

    set_source_files_properties (${ARGN} DIRECTORY "${CMAKE_SOURCE_DIR}" PROPERTIES COMPILE_OPTIONS "${flags}")
endfunction()
