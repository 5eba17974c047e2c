# The product executable carries no test bench: no scripted desktop, no
# testing hooks of the platform, and none of the hooks a test outside could
# once drive it by (a report of what it shows, a clock that a signal moves on,
# a shorter wait for the panel), neither their code nor the variables that
# turned them on. Nor does it link a library of tools/: what the program
# shares with a tool belongs to the program's own layers, and tools/ holds
# only the resource compiler and the tools' command lines.
# Run as: cmake -DEXE=<path> -DNM=<nm> -P product_links.cmake
#     or: cmake "-DTOOL_LIBRARIES=<the tools' libraries the product links>" -P product_links.cmake
# (the second list is taken when the build is configured: see CMakeLists.txt).
cmake_minimum_required(VERSION 3.25)
if(DEFINED TOOL_LIBRARIES)
    if(NOT TOOL_LIBRARIES STREQUAL "")
        message(FATAL_ERROR "the product links libraries of tools/: ${TOOL_LIBRARIES}")
    endif()
    return()
endif()
execute_process(COMMAND ${NM} -C ${EXE} OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cannot list the symbols of ${EXE}")
endif()
# The hooks' functions are matched with their parenthesis: a name of the
# product's own that only begins or ends like one is no hook. (The panel
# wait is the person's now, an option of the command line.)
foreach(name KHeadlessDesktop KTestingResetPlatform KTestingSetVersion KQtReport
             "ListenForClockSignal(" "OnClockSignal(" "AreaWait(" KBenchClockedLoop)
    string(FIND "${symbols}" "${name}" at)
    if(NOT at EQUAL -1)
        message(FATAL_ERROR "${EXE} links ${name}, which only tests may")
    endif()
endforeach()
file(STRINGS ${EXE} hooks REGEX "KESTRO_TEST_")
if(hooks)
    message(FATAL_ERROR "${EXE} reads a test hook's variable: ${hooks}")
endif()
