# Fails when a source file includes a header its layer's row below does not grant.
#   cmake -DTOP=<source folder> [-DUNDER=<folder>[;<folder>...]] -P cmake/check_layers.cmake
# TOP is the tree to check; UNDER limits the check to files under those folders of it (the
# lobby's build checks only "lobby"). Every breach is named with its file, line, header and the
# row it breaks, and the run fails.
#
# Every project include is written from the top folder ("platform/msgloop/msgloop.h"), so the
# path of an included header tells its layer: the longest row name that starts the path (a
# folder, or a single file such as "lobby/main.cpp"). A file may include
#   - headers of its own layer and the bottom headers below;
#   - what its row's "may include" column grants: a folder grants its layer's public headers (all
#     of them when that layer names none), a header path grants that header alone, "*" grants all;
#   - in a test file, also what the "tests also" column grants. Test files are *_test.cpp,
#     *_test_support.h, *_fixture.h/.cpp, test_*.h/.cpp and anything in a "testing" folder.
# A layer's public headers are named relative to its folder. Headers outside the table (system,
# GoogleTest, third-party) are not checked; a source file in no row is a breach of its own.
#
# To add a layer, add one row in order, bottom up, and name it in the rows above that include it.

# Headers every layer may include.
set(bottom platform/shared/expected.h platform/shared/no_copy.h platform/shared/text_lines.h
    platform/shared/spawn_setup.h)

set(layers
    # layer        | may include | tests also | public headers (all when none are named)
    "tools/testhttp"
    "runtime          | | tools/testhttp"
    "platform/msgloop | | | msgloop.h"
    "platform/shared  | runtime"
    "platform/cefhx   | runtime platform/msgloop platform/shared | platform/msgloop/test_support.h"
    "platform/syslite | runtime platform/msgloop platform/shared | platform/msgloop/test_support.h"
    "platform/downloadgame | runtime platform/msgloop platform/shared | tools/testhttp"
    "platform/zorbtools | runtime platform/shared"
    "plugins/core     | platform/msgloop runtime/cffi/hx_cffi.h | runtime"
    "plugins/pexmor   | plugins/core platform/msgloop runtime/cffi/hx_cffi.h | runtime"
    "plugins/ravo     | plugins/core platform/msgloop runtime/cffi/hx_cffi.h | runtime"
    "plugins/sondrel  | plugins/core platform/msgloop runtime/cffi/hx_cffi.h | runtime"
    "plugins/npplug   | plugins/core platform/msgloop runtime/cffi/hx_cffi.h | runtime"
    "tools/fakegame   | plugins/core platform/msgloop"
    "tools/testhost   | runtime platform/msgloop platform/cefhx"
    "updater          | platform/msgloop platform/shared/held_folder.h | runtime/test_folder.h runtime/md5_suite.h tools/testhttp"
    "lobby/bindings   | runtime platform/cefhx/primitive_list.h platform/cefhx/host_contract.h"
    "lobby/app        | lobby/bindings runtime platform/shared/held_folder.h | lobby/games/game_window.h tools/testhttp"
    "lobby/download   | lobby/app lobby/bindings runtime platform/shared/held_folder.h | lobby/e2e platform/msgloop tools/testhttp"
    "lobby/games      | lobby/app lobby/bindings runtime | platform/msgloop plugins/core/testing"
    "lobby/main.cpp   | lobby/games lobby/download lobby/app lobby/bindings"
    "lobby/clientini  | lobby/app/position_key.h | runtime"
    "lobby/e2e        | *"
    "package"
    "bench            | *"
    "fuzz             | *")

cmake_minimum_required(VERSION 3.25)

# An include line; the first group is the included path.
set(include_line "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]+)[\">]")

if(NOT TOP)
    message(FATAL_ERROR "check_layers: pass -DTOP=<source folder>")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/layer_table.cmake)
read_layer_table(layers may tests public)

# Whether one of GRANTS grants HEADER, of layer THEIRS.
function(granted header theirs grants out)
    foreach(grant IN LISTS grants)
        string(FIND "${header}" "${grant}/" at)
        if(grant STREQUAL "*" OR grant STREQUAL header)
            set(${out} TRUE PARENT_SCOPE)
            return()
        elseif(at EQUAL 0)
            string(LENGTH "${theirs}/" length)
            string(SUBSTRING "${header}" ${length} -1 inside)
            if("${public_${theirs}}" STREQUAL "" OR inside IN_LIST public_${theirs})
                set(${out} TRUE PARENT_SCOPE)
                return()
            endif()
        endif()
    endforeach()
    set(${out} FALSE PARENT_SCOPE)
endfunction()

# The number of the first line of FILE that includes HEADER.
function(line_of file header out)
    file(STRINGS "${file}" lines)
    set(number 0)
    foreach(line IN LISTS lines)
        math(EXPR number "${number} + 1")
        if(line MATCHES "${include_line}" AND CMAKE_MATCH_1 STREQUAL header)
            break()
        endif()
    endforeach()
    set(${out} ${number} PARENT_SCOPE)
endfunction()

# Why LAYER may not include HEADER, of layer THEIRS, in words for the breach line.
function(reason_of layer theirs header test out)
    set(text "row \"${row_${layer}}\"")
    granted("${header}" "${theirs}" "${tests_${layer}}" for_tests)
    if(for_tests AND NOT test)
        string(APPEND text ", which grants it to tests only")
    elseif(NOT "${public_${theirs}}" STREQUAL "")
        list(JOIN public_${theirs} " " public)
        string(APPEND text ", and ${theirs} shows other layers only ${public}")
    endif()
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(folders "${UNDER}")
if(NOT folders)
    set(folders "${tops}")
endif()
sources_below("${folders}" sources)

set(checked 0)
set(faults "")
foreach(source IN LISTS sources)
    layer_of("${source}" own)
    if(own STREQUAL "")
        list(APPEND faults "${source}: in no row of cmake/check_layers.cmake")
        continue()
    endif()
    math(EXPR checked "${checked} + 1")
    is_test_file("${source}" test)
    set(grants ${may_${own}})
    if(test)
        list(APPEND grants ${tests_${own}})
    endif()
    file(STRINGS "${TOP}/${source}" includes REGEX "${include_line}")
    foreach(line IN LISTS includes)
        string(REGEX MATCH "${include_line}" header "${line}")
        set(header "${CMAKE_MATCH_1}")
        layer_of("${header}" theirs)
        if(theirs STREQUAL "" OR theirs STREQUAL own OR header IN_LIST bottom)
            continue()
        endif()
        granted("${header}" "${theirs}" "${grants}" ok)
        if(ok)
            continue()
        endif()
        line_of("${TOP}/${source}" "${header}" number)
        reason_of("${own}" "${theirs}" "${header}" ${test} reason)
        list(APPEND faults "${source}:${number} includes ${header}: ${reason}")
    endforeach()
endforeach()

if(faults)
    list(LENGTH faults count)
    list(JOIN faults "\n  " text)
    message(FATAL_ERROR "${count} breach(es) of the layer table (cmake/check_layers.cmake):\n"
            "  ${text}")
endif()
message(STATUS "check_layers: ${checked} files, every include granted")
