# Reads the version resource back out of the built Windows module with windres (no Wine
# needed) and checks it against the build's identity: the values Windows shows in the
# file's properties and the numeric file version.
#
#   cmake -DWINDRES=<windres> -DMODULE=<module file> -DPRODUCT=<name> -DCOMPANY=<name>
#         -DVERSION=<a.b.c> -P CheckWindowsVersionResource.cmake

cmake_minimum_required (VERSION 3.22)

execute_process (COMMAND "${WINDRES}" --input "${MODULE}" --input-format coff --output-format rc
    OUTPUT_VARIABLE rc ERROR_VARIABLE error RESULT_VARIABLE result)
if (NOT result EQUAL 0)
    message (FATAL_ERROR "${WINDRES} cannot read the resources of ${MODULE}: ${error}")
endif()

string (REGEX MATCHALL "[0-9]+ VERSIONINFO" version_infos "${rc}")
list (LENGTH version_infos count)
if (NOT count EQUAL 1)
    message (FATAL_ERROR "${MODULE} has ${count} version resources, expected one:\n${rc}")
endif()

# FILEVERSION has four numbers; the missing ones are 0.
string (REPLACE "." ";" numbers "${VERSION}")
list (LENGTH numbers length)
while (length LESS 4)
    list (APPEND numbers 0)
    list (LENGTH numbers length)
endwhile()
list (JOIN numbers ", " expected_file_version)
if (NOT rc MATCHES "\n *FILEVERSION ([0-9, ]+)\n")
    message (FATAL_ERROR "no FILEVERSION in the version resource of ${MODULE}:\n${rc}")
endif()
if (NOT CMAKE_MATCH_1 STREQUAL expected_file_version)
    message (FATAL_ERROR "FILEVERSION is '${CMAKE_MATCH_1}', expected '${expected_file_version}'")
endif()

set (expected_CompanyName "${COMPANY}")
set (expected_FileDescription "${PRODUCT}")
set (expected_FileVersion "${VERSION}")
set (expected_ProductName "${PRODUCT}")
set (expected_ProductVersion "${VERSION}")

foreach (key CompanyName FileDescription FileVersion ProductName ProductVersion)
    if (NOT rc MATCHES "VALUE \"${key}\", \"([^\"]*)\"")
        message (FATAL_ERROR "no ${key} in the version resource of ${MODULE}:\n${rc}")
    endif()
    if (NOT CMAKE_MATCH_1 STREQUAL expected_${key})
        message (FATAL_ERROR "${key} is '${CMAKE_MATCH_1}', expected '${expected_${key}}'")
    endif()
endforeach()

message (STATUS "version resource: ${PRODUCT} ${VERSION} by ${COMPANY}")
