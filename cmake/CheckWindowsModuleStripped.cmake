# Checks that the built Windows module ships without a symbol table and debug sections,
# read with objdump.
#
#   cmake -DOBJDUMP=<objdump> -DMODULE=<module file> -P CheckWindowsModuleStripped.cmake

cmake_minimum_required (VERSION 3.22)

execute_process (COMMAND "${OBJDUMP}" -f -h "${MODULE}" OUTPUT_VARIABLE dump RESULT_VARIABLE result)
if (NOT result EQUAL 0)
    message (FATAL_ERROR "${OBJDUMP} -f -h failed on ${MODULE}")
endif()

# The file header's flags, e.g. "HAS_RELOC, EXEC_P, HAS_DEBUG, HAS_SYMS, HAS_LOCALS, D_PAGED".
string (REGEX MATCH "flags 0x[0-9a-f]+:\n([^\n]*)" flags_line "${dump}")
if (NOT flags_line)
    message (FATAL_ERROR "no file header flags in the objdump output for ${MODULE}")
endif()
set (flags "${CMAKE_MATCH_1}")
foreach (flag HAS_SYMS HAS_DEBUG HAS_LOCALS)
    if (flags MATCHES "(^|[ ,])${flag}([ ,]|$)")
        message (FATAL_ERROR "${MODULE} is not stripped: its header says ${flags}")
    endif()
endforeach()

string (REGEX MATCHALL "\n +[0-9]+ \\.debug[^ ]*" debug_sections "${dump}")
if (debug_sections)
    string (REGEX REPLACE "\n +[0-9]+ " "" debug_sections "${debug_sections}")
    message (FATAL_ERROR "${MODULE} carries debug sections: ${debug_sections}")
endif()

file (SIZE "${MODULE}" size)
message (STATUS "stripped: ${flags}; ${size} bytes")
