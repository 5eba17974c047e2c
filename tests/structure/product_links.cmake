# The product executable carries no test bench: no scripted desktop and no
# testing hooks are linked into it.
# Run as: cmake -DEXE=<path> -DNM=<nm> -P product_links.cmake
execute_process(COMMAND ${NM} -C ${EXE} OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cannot list the symbols of ${EXE}")
endif()
foreach(name KHeadlessDesktop KTestingResetPlatform KTestingSetVersion)
    string(FIND "${symbols}" "${name}" at)
    if(NOT at EQUAL -1)
        message(FATAL_ERROR "${EXE} links ${name}, which only tests may")
    endif()
endforeach()
