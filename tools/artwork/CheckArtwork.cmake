# Runs the artwork generator into a scratch folder and checks that the committed images
# are what it draws. Called by ctest with GENERATOR, COMPARE, JUCE_MAJOR_VERSION, RESOURCES
# and OUTPUT set.
execute_process (COMMAND "${GENERATOR}" --resources "${RESOURCES}" --output "${OUTPUT}" RESULT_VARIABLE result)
if (NOT result EQUAL 0)
    message (FATAL_ERROR "tavimo_artwork failed (${result})")
endif()

# Under JUCE 8 the text of the foreground comes out differently (its own shaping and
# rasterizing); everything else stays within rounding.
set (allowed_percent_TLfg_1440x500.png 1.0)
set (allowed_percent_square_glass.png 0)
set (allowed_percent_LC05_strip_128x128x128.png 0)

foreach (name TLfg_1440x500.png square_glass.png LC05_strip_128x128x128.png)
    if (JUCE_MAJOR_VERSION LESS 8)
        file (SHA256 "${RESOURCES}/${name}" committed)
        file (SHA256 "${OUTPUT}/${name}" drawn)
        if (NOT committed STREQUAL drawn)
            message (FATAL_ERROR "resources/${name} is not what tools/artwork draws now: run "
                "'tavimo_artwork --resources resources' from the repository and commit the images")
        endif()
    else()
        execute_process (COMMAND "${COMPARE}" "${RESOURCES}/${name}" "${OUTPUT}/${name}" "${allowed_percent_${name}}"
            RESULT_VARIABLE result)
        if (NOT result EQUAL 0)
            message (FATAL_ERROR "resources/${name} is not what tools/artwork draws now, beyond what JUCE "
                "${JUCE_MAJOR_VERSION} draws differently: draw and commit the images with Debian's JUCE 7.0.5")
        endif()
    endif()
endforeach()
