# Holds the layers apart by their includes: program code and the class
# library include no header internal to the Windows operations, and neither
# does any desktop backend; program code includes no toolkit header either.
# Run as: cmake -DSOURCE_DIR=<tree> -P include_graph.cmake
set(faults "")

function(check_folder folder pattern why)
    file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR}
         ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp)
    foreach(file ${files})
        file(STRINGS ${SOURCE_DIR}/${file} lines REGEX "^[ \t]*#[ \t]*include")
        foreach(line ${lines})
            if(line MATCHES "${pattern}")
                list(APPEND faults "${file}: ${line} (${why})")
            endif()
        endforeach()
    endforeach()
    set(faults ${faults} PARENT_SCOPE)
endfunction()

set(internal "platform/winapi/internal/|platform/winapi/testing/")
foreach(folder app menu settings tray res)
    check_folder(${folder} "${internal}" "program code uses the platform's public headers")
    check_folder(${folder} "<Q[A-Za-z]+>|platform/desktop/" "program code knows no desktop")
endforeach()
check_folder(platform/classlib "${internal}" "the class library stands on the public Windows operations")
check_folder(platform/desktop "platform/winapi/internal/" "a desktop uses the seam and public headers")

if(faults)
    list(JOIN faults "\n" text)
    message(FATAL_ERROR "includes across the layers:\n${text}")
endif()
