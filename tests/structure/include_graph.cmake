# Holds the layers apart by their includes, as the design has them.
#
# The program's layering: every folder of the tree that holds sources has a
# place in the table below, with what it may include besides itself. A part
# includes only the parts under it, and the few utilities every layer
# shares; a lower part reaches a higher one only where the design asks for
# it, named below file by file and header by header, with the reason.
# Everything else is refused: a higher part, a tool, a test, a header the
# tree does not hold, a system header beyond what the part stands on, and a
# folder with no place in the table.
#
# The platform's own layers: program code and the class library include no
# header internal to the Windows operations; program code includes no
# toolkit header either. The seam and every desktop backend see the
# platform only through the seam: of the platform's own headers they
# include its types alone (and the static holder, which is no operation),
# never an operation's header, the class library or the testing hooks. So
# no backend can call a Windows operation (GetFocus, SendMessageA...): none
# is declared where a backend looks.
#
# And the reload report holds the checker, it does not derive from it: the
# checker is final and has no hooks for a class derived from it.
#
# Run as: cmake -DSOURCE_DIR=<tree> -P include_graph.cmake
# With -DPRETEND_FILE=<path in the tree> -DPRETEND_LINE=<line> the file is
# read as if it held that line too (a file the tree does not hold, as if it
# held that line alone): the structure tests feed it what must be refused.
cmake_minimum_required(VERSION 3.25)
set(faults "")

# --- The table ------------------------------------------------------------

# part(FOLDER [MAY PART...] [SYSTEM std|posix|any]): a folder and the parts
# it may include; "*" for everything. SYSTEM is what it may include in angle
# brackets: the standard library, that and POSIX, or anything.
set(parts "")
macro(part folder)
    cmake_parse_arguments(P "" "SYSTEM" "MAY" ${ARGN})
    list(APPEND parts ${folder})
    set("may_${folder}" ${folder} ${P_MAY})
    set("system_${folder}" ${P_SYSTEM})
endmacro()

# reach(FILE HEADER WHY): FILE of a lower part includes HEADER of a higher
# one, because the design asks it to for WHY.
set(reaches "")
macro(reach file header why)
    list(APPEND reaches "${file}>${header}")
endmacro()

# The platform: its own layers are held by the rules further down; it
# knows nothing of the program.
part(platform SYSTEM posix)
part(platform/desktop/qt MAY platform SYSTEM any)
# The resources: ids, the script and its pictures.
part(res SYSTEM std)
# The menu tree, the definition-file reader and the judge of who can change
# a menu file: no platform, so tests, the fuzzer and the tools use them bare.
part(menu SYSTEM posix)
# The checker and the dumper, what tells a person what the reader made of a
# file: on the menu tree alone.
part(menu/check MAY menu SYSTEM posix)
# The popup builder: the tree turned into the platform's menus.
part(menu/popup MAY menu res platform SYSTEM std)
part(settings MAY res platform SYSTEM std)
part(tray MAY res platform SYSTEM std)
# What choosing an item runs: it needs the popup's command ids.
part(menu/commands MAY menu menu/popup res platform SYSTEM std)
# The application and its frame, over all of the program.
part(app MAY menu menu/check menu/popup settings tray res platform SYSTEM std)
part(app/entry MAY app platform SYSTEM std)
# The tools: the resource compiler stands alone; the command-line front
# ends stand on the menu layer, never on the program.
part(tools/rc SYSTEM std)
part(tools/menu_check MAY menu menu/check SYSTEM std)
part(tools/menu_dump MAY menu menu/check SYSTEM std)
# Outside the product: what tests, measures and fuzzes it sees all of it.
part(tests MAY * SYSTEM any)
part(bench MAY * SYSTEM any)
part(fuzz MAY * SYSTEM any)

# Utilities of every layer: standard library and POSIX alone, so that the
# platform starts programs by the same splitting and look-up the checker
# checks them with.
set(shared platform/command_words.h platform/program_lookup.h platform/no_destructor.h)

# The places where the design asks a lower part to reach the frame.
reach(tray/system_tray.cpp app/main_frame.h
      "the tray's popup is filled from the main frame's menu tree, the frame being the window the icon reports to")
reach(menu/commands/item_commands.cpp app/main_frame.h
      "the item commands are the main frame's handlers of the items' command ids, defined beside what they run")
reach(menu/commands/item_commands.cpp app/kestro_app.h
      "AUTHORS shows the application's About box")

# --- Reading the tree -----------------------------------------------------

# Folders that hold a build tree are not the tree's own.
set(files "")
file(GLOB tops LIST_DIRECTORIES true RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*)
foreach(top ${tops})
    if(NOT IS_DIRECTORY ${SOURCE_DIR}/${top} OR top MATCHES "^(\\.|build)"
       OR EXISTS ${SOURCE_DIR}/${top}/CMakeCache.txt)
        continue()
    endif()
    file(GLOB_RECURSE found RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${top}/*.h
         ${SOURCE_DIR}/${top}/*.cpp)
    list(APPEND files ${found})
endforeach()
if(DEFINED PRETEND_FILE AND NOT PRETEND_FILE IN_LIST files)
    list(APPEND files ${PRETEND_FILE})
endif()

# The lines of a file that matter here: its includes and its class heads.
function(read_lines file out)
    set(lines "")
    if(EXISTS ${SOURCE_DIR}/${file})
        file(STRINGS ${SOURCE_DIR}/${file} lines
             REGEX "^[ \t]*#[ \t]*include|CMenuChecker|^[ \t]*(public|protected|private)[ \t]*:")
    endif()
    if(DEFINED PRETEND_FILE AND file STREQUAL PRETEND_FILE)
        list(APPEND lines "${PRETEND_LINE}")
    endif()
    set(${out} "${lines}" PARENT_SCOPE)
endfunction()

# The part a path of the tree belongs to: the longest folder of the table
# that holds it; empty when none does.
function(part_of path out)
    set(best "")
    foreach(folder ${parts})
        string(LENGTH "${folder}" n)
        string(LENGTH "${best}" nBest)
        if(path MATCHES "^${folder}/" AND n GREATER nBest)
            set(best ${folder})
        endif()
    endforeach()
    set(${out} "${best}" PARENT_SCOPE)
endfunction()

# Where a quoted include leads, as the compiler looks: beside the file, then
# from the root, then in res/ (the program's resource ids are included as
# "resource.h"); empty when the tree holds no such header.
function(resolve file name out)
    get_filename_component(dir ${file} DIRECTORY)
    foreach(base "${dir}" "" "res")
        if(base STREQUAL "")
            set(candidate "${name}")
        else()
            set(candidate "${base}/${name}")
        endif()
        cmake_path(NORMAL_PATH candidate)
        if(EXISTS ${SOURCE_DIR}/${candidate} AND NOT IS_DIRECTORY ${SOURCE_DIR}/${candidate})
            set(${out} "${candidate}" PARENT_SCOPE)
            return()
        endif()
    endforeach()
    set(${out} "" PARENT_SCOPE)
endfunction()

set(angle_std "^[a-z_0-9]+$")
set(angle_posix "^([a-z_0-9]+|[a-z_0-9]+\\.h|(sys|arpa|netinet)/[a-z_0-9]+\\.h)$")
set(angle_any ".")
set(words_std "the standard library")
set(words_posix "the standard library and POSIX")

# --- The program's layering -----------------------------------------------

foreach(file ${files})
    part_of(${file} from)
    if(from STREQUAL "")
        list(APPEND faults "  ${file}: its folder has no place in the layering (name it in include_graph.cmake, with what it may include)")
        continue()
    endif()
    read_lines(${file} lines)
    foreach(line ${lines})
        if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"]")
            continue()
        endif()
        set(kind "${CMAKE_MATCH_1}")
        set(name "${CMAKE_MATCH_2}")
        if(kind STREQUAL "<")
            set(policy ${system_${from}})
            if(NOT name MATCHES "${angle_${policy}}")
                list(APPEND faults "  ${file}: ${line} (${from}/ includes ${words_${policy}} alone)")
            endif()
            continue()
        endif()
        if("*" IN_LIST may_${from})
            continue()
        endif()
        resolve(${file} "${name}" header)
        set(missing FALSE)
        if(header STREQUAL "")
            # Judged by where it would stand: a header of a part refused
            # here is refused as such, whether or not it exists.
            set(missing TRUE)
            set(header "${name}")
        endif()
        part_of(${header} to)
        if(to IN_LIST may_${from} OR header IN_LIST shared OR "${file}>${header}" IN_LIST reaches
           OR (missing AND to STREQUAL ""))
            if(missing)
                list(APPEND faults "  ${file}: ${line} (no header of the tree)")
            endif()
            continue()
        endif()
        if(to STREQUAL "")
            set(to "${header}")
        endif()
        list(JOIN may_${from} ", " allowed)
        list(APPEND faults "  ${file}: ${line} (${from}/ may not include ${to}/: it may include ${allowed} and the shared utilities)")
    endforeach()
endforeach()

# --- The checker is held, not derived from --------------------------------

foreach(file ${files})
    read_lines(${file} lines)
    foreach(line ${lines})
        if(line MATCHES "[:,][ \t]*((public|protected|private)[ \t]+)?(virtual[ \t]+)?CMenuChecker[ \t]*([{,]|$)")
            list(APPEND faults "  ${file}: ${line} (derives from CMenuChecker: hold a checker and hand it the reader's reports)")
        endif()
        if(file STREQUAL "menu/check/menu_checker.h" AND line MATCHES "^[ \t]*protected[ \t]*:")
            list(APPEND faults "  ${file}: ${line} (the checker has no hooks for a class derived from it)")
        endif()
    endforeach()
endforeach()
file(STRINGS ${SOURCE_DIR}/menu/check/menu_checker.h final REGEX "class CMenuChecker final")
if(NOT final)
    list(APPEND faults "  menu/check/menu_checker.h: CMenuChecker is no longer final (it is used by composition)")
endif()

# --- The platform's own layers --------------------------------------------

# `pattern` names what may not be included; a line that also matches
# `allowed` is let through.
function(check_folder folder pattern why)
    check_folder_allowing(${folder} "${pattern}" "^$" "${why}")
    set(faults ${faults} PARENT_SCOPE)
endfunction()

function(check_folder_allowing folder pattern allowed why)
    foreach(file ${files})
        if(NOT file MATCHES "^${folder}/")
            continue()
        endif()
        read_lines(${file} lines)
        foreach(line ${lines})
            if(line MATCHES "^[ \t]*#[ \t]*include" AND line MATCHES "${pattern}"
               AND NOT line MATCHES "${allowed}")
                list(APPEND faults "  ${file}: ${line} (${why})")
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
