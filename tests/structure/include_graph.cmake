# Holds the layers apart by their includes: program code and the class
# library include no header internal to the Windows operations; program code
# includes no toolkit header either. The seam and every desktop backend see
# the platform only through the seam: of the platform's own headers they
# include its types alone (and the static holder, which is no operation),
# never an operation's header, the class library or the testing hooks. So
# no backend can call a Windows operation (GetFocus, SendMessageA...): none
# is declared where a backend looks.
# Run as: cmake -DSOURCE_DIR=<tree> -P include_graph.cmake
set(faults "")

# `pattern` names what may not be included; a line that also matches
# `allowed` is let through.
function(check_folder folder pattern why)
    check_folder_allowing(${folder} "${pattern}" "^$" "${why}")
    set(faults ${faults} PARENT_SCOPE)
endfunction()

function(check_folder_allowing folder pattern allowed why)
    file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR}
         ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp)
    foreach(file ${files})
        file(STRINGS ${SOURCE_DIR}/${file} lines REGEX "^[ \t]*#[ \t]*include")
        foreach(line ${lines})
            if(line MATCHES "${pattern}" AND NOT line MATCHES "${allowed}")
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
check_folder_allowing(platform/desktop "platform/(winapi|classlib)[/.]"
                      "[\"<]platform/winapi/types\\.h[\">]"
                      "a desktop sees the platform through the seam alone")

if(faults)
    list(JOIN faults "\n" text)
    message(FATAL_ERROR "includes across the layers:\n${text}")
endif()
