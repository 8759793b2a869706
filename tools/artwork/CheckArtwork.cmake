# Runs the artwork generator into a scratch folder and checks that the committed images
# are exactly what it draws. Called by ctest with GENERATOR, RESOURCES and OUTPUT set.
execute_process (COMMAND "${GENERATOR}" --resources "${RESOURCES}" --output "${OUTPUT}" RESULT_VARIABLE result)
if (NOT result EQUAL 0)
    message (FATAL_ERROR "tavimo_artwork failed (${result})")
endif()

foreach (name TLfg_1440x500.png square_glass.png LC05_strip_128x128x128.png)
    file (SHA256 "${RESOURCES}/${name}" committed)
    file (SHA256 "${OUTPUT}/${name}" drawn)
    if (NOT committed STREQUAL drawn)
        message (FATAL_ERROR "resources/${name} is not what tools/artwork draws now: run "
            "'tavimo_artwork --resources resources' from the repository and commit the images")
    endif()
endforeach()
