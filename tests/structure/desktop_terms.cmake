# The Qt desktop reports input in the seam's terms and never names one of the
# platform's messages (WM_...): the platform alone makes messages of a
# person's input, in one place. A name that only holds the letters (an X11
# atom's XCB_ATOM_WM_NAME) is no such name.
# Run as: cmake -DSOURCE_DIR=<tree> -P desktop_terms.cmake
set(faults "")
file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/platform/desktop/qt/*)
foreach(file ${files})
    file(READ ${SOURCE_DIR}/${file} text)
    string(REGEX MATCHALL "(^|[^A-Za-z0-9_])WM_[A-Z0-9_]+" found "${text}")
    if(found)
        string(REGEX REPLACE "(^|;)[^;W]" "\\1" found "${found}")
        list(REMOVE_DUPLICATES found)
        list(JOIN found " " names)
        list(APPEND faults "${file}: ${names}")
    endif()
endforeach()

if(faults)
    list(JOIN faults "\n" text)
    message(FATAL_ERROR "the platform's messages named in the Qt desktop:\n${text}")
endif()
