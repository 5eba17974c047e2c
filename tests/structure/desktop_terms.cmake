# The Qt desktop speaks to the platform through the seam alone: it reports
# input in the seam's terms and never names one of the platform's messages
# (WM_...), which the platform alone makes of a person's input; and it tells
# the person things through the seam's one sink of diagnostics, never by
# printing where they arise. A name that only holds the letters (an X11
# atom's XCB_ATOM_WM_NAME) is no such name.
# Run as: cmake -DSOURCE_DIR=<tree> -P desktop_terms.cmake
set(faults "")
set(edge "[^A-Za-z0-9_]")

# Every file under `folder` whose text has `pattern` after a character that
# cannot be part of a name is a fault, with what it has there.
function(refuse folder pattern why)
    file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${folder}/*)
    foreach(file ${files})
        file(READ ${SOURCE_DIR}/${file} text)
        string(REGEX MATCHALL "(^|${edge})(${pattern})" found "${text}")
        if(found)
            set(names "")
            foreach(match ${found})
                string(REGEX MATCH "[A-Za-z0-9_]+" match "${match}")
                list(APPEND names "${match}")
            endforeach()
            list(REMOVE_DUPLICATES names)
            list(JOIN names " " names)
            list(APPEND faults "${file}: ${names} (${why})")
        endif()
    endforeach()
    set(faults ${faults} PARENT_SCOPE)
endfunction()

refuse(platform/desktop/qt "WM_[A-Z0-9_]+" "the platform makes the messages of an action")
# The streams and Qt's own logging by name, the C library's printing by its calls.
refuse(platform/desktop/qt
       "(stderr|stdout|cerr|cout|clog|qDebug|qInfo|qWarning|qCritical)(${edge}|$)|f?(printf|puts) *[(]"
       "a diagnostic goes to the seam's sink, KReportDiagnostic")

if(faults)
    list(JOIN faults "\n" text)
    message(FATAL_ERROR "the Qt desktop beside the seam:\n${text}")
endif()
