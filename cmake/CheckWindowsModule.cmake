# Checks the built Windows module's interface with objdump: it exports the VST3 module's
# entry points and nothing else, and imports only DLLs that every Windows x64 system has
# (a MinGW runtime DLL here would make a module that loads nowhere but on this machine).
#
#   cmake -DOBJDUMP=<objdump> -DMODULE=<module file> -P CheckWindowsModule.cmake

cmake_minimum_required (VERSION 3.22)

execute_process (COMMAND "${OBJDUMP}" -p "${MODULE}" OUTPUT_VARIABLE dump RESULT_VARIABLE result)
if (NOT result EQUAL 0)
    message (FATAL_ERROR "${OBJDUMP} -p failed on ${MODULE}")
endif()

# Exported names: the lines "[   n] Name" of the name pointer table.
string (REGEX MATCH "\\[Ordinal/Name Pointer\\] Table\n([^\n]+\n)+" table "${dump}")
string (REGEX MATCHALL "\\[ *[0-9]+\\] [A-Za-z_][A-Za-z0-9_]*" exports "${table}")
list (TRANSFORM exports REPLACE "^.* " "")
list (SORT exports)
set (expected_exports ExitDll GetPluginFactory InitDll)
if (NOT exports STREQUAL expected_exports)
    message (FATAL_ERROR "exports are '${exports}', expected '${expected_exports}'")
endif()

set (system_dlls
    advapi32 bcrypt comctl32 comdlg32 crypt32 d2d1 d3d11 dcomp dwmapi dwrite dxgi gdi32 imm32
    kernel32 msvcrt ole32 oleaut32 opengl32 rpcrt4 setupapi shcore shell32 shlwapi user32
    uxtheme version wininet winmm ws2_32 wsock32)

string (REGEX MATCHALL "DLL Name: [^\n]+" imports "${dump}")
list (TRANSFORM imports REPLACE "^DLL Name: " "")
if (NOT imports)
    message (FATAL_ERROR "no imports found in ${MODULE}")
endif()
foreach (dll IN LISTS imports)
    string (TOLOWER "${dll}" name)
    string (REGEX REPLACE "\\.dll$" "" name "${name}")
    if (NOT name IN_LIST system_dlls)
        message (FATAL_ERROR "${MODULE} imports ${dll}, which is not a Windows system DLL")
    endif()
endforeach()

list (JOIN imports ", " import_text)
message (STATUS "exports: ${exports}; imports: ${import_text}")
