# Fails when a source file reports errors in a way its layer's row below does not name.
#   cmake -DTOP=<source folder> -P cmake/check_error_style.cmake
# TOP is the tree to check. Every breach is named with its file, line, what it does and the row
# it breaks, and the run fails. docs/architecture.md ("Reporting errors") says in words what each
# row's styles are.
#
# A row names the styles its layer reports failures with:
#   exceptions  it throws;
#   Expected    its functions answer morvick::Expected<T>;
#   status      it answers a status, a null value or false and says what failed in a trace, a log
#               line or a sink (this leaves no mark to check: a row of "status" alone allows
#               neither of the marks below).
# Two marks are read in each line of code, outside comments, string and character literals:
#   - a throw expression ("throw X(...)", "throw;") needs "exceptions", unless it throws
#     std::logic_error (a broken invariant, allowed everywhere) or a type the row's "also
#     throws" column names;
#   - a function answering Expected needs "Expected": a line declaring or defining one
#     ("Expected<T> name(", "-> Expected<T>") or naming it in an alias ("using X = Expected<T>").
#     Holding or passing on another layer's Expected is no mark: a layer that throws may turn a
#     lower layer's failure into its own exception.
# Test files (*_test.cpp, *_test_support.h, *_fixture.h/.cpp, test_*.h/.cpp and anything in a
# "testing" folder) report through GoogleTest and are not checked. A file named in a row's last
# column, relative to the layer's folder, keeps the style docs/architecture.md gives it the reason
# for and is not checked either. A source file in no row is a breach of its own.

set(styles
    # layer          | styles             | also throws      | files of another style
    "tools/testhttp   | exceptions         |                  | fault_rule.h fault_rule.cpp testhttpd.cpp"
    "runtime          | exceptions         |                  | curl_library.h curl_library.cpp"
    "platform/msgloop | status"
    "platform/shared  | Expected status    |                  | x11_test_server.cpp"
    "platform/cefhx   | Expected status    | MalformedMessage"
    "platform/syslite | exceptions status"
    "platform/downloadgame | Expected"
    "platform/zorbtools | status"
    "plugins          | status"
    "tools/fakegame   | Expected status"
    "tools/testhost   | Expected status"
    "updater          | Expected status"
    "lobby            | exceptions"
    "package          | status"
    "bench            | exceptions"
    "fuzz             | status")

cmake_minimum_required(VERSION 3.25)

if(NOT TOP)
    message(FATAL_ERROR "check_error_style: pass -DTOP=<source folder>")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/layer_table.cmake)
read_layer_table(styles styles throws others)

# The lines of FILE as a list, with comments and the insides of string and character literals
# taken out, each line where it was. ";" reads as "$" and "[", "]" as "{", "}", which no mark
# needs and which would split or join the list.
function(code_lines file out)
    file(READ "${file}" text)
    string(REPLACE ";" "$" text "${text}")
    string(REPLACE "[" "{" text "${text}")
    string(REPLACE "]" "}" text "${text}")
    # A line that ends in a backslash would escape the ";" that ends it in the list.
    string(REPLACE "\\\n" " \n" text "${text}")
    string(REPLACE "\n" ";" lines "${text}")
    set(code "")
    set(mode code)  # code, block (inside /* */) or raw (inside a raw string ending in raw_end)
    set(raw_end "")
    foreach(line IN LISTS lines)
        set(kept "")
        set(rest "${line}")
        while(NOT rest STREQUAL "")
            if(mode STREQUAL "block" OR mode STREQUAL "raw")
                if(mode STREQUAL "block")
                    set(end_mark "*/")
                else()
                    set(end_mark "${raw_end}")
                endif()
                string(FIND "${rest}" "${end_mark}" at)
                if(at EQUAL -1)
                    break()
                endif()
                string(LENGTH "${end_mark}" length)
                math(EXPR at "${at} + ${length}")
                string(SUBSTRING "${rest}" ${at} -1 rest)
                set(mode code)
                continue()
            endif()
            set(head "")
            if(rest MATCHES "^[^\"'/]+")
                set(head "${CMAKE_MATCH_0}")
                string(APPEND kept "${head}")
                string(LENGTH "${head}" length)
                string(SUBSTRING "${rest}" ${length} -1 rest)
            endif()
            if(rest MATCHES "^//" OR rest STREQUAL "")
                break()
            elseif(rest MATCHES "^/[*]")
                string(SUBSTRING "${rest}" 2 -1 rest)
                set(mode block)
            elseif(head MATCHES "(^|[^A-Za-z0-9_])(u8|u|U|L)?R$"
                   AND rest MATCHES "^\"([^()\\\" ]*)[(]")
                set(raw_end ")${CMAKE_MATCH_1}\"")
                string(LENGTH "${CMAKE_MATCH_0}" length)
                string(SUBSTRING "${rest}" ${length} -1 rest)
                string(APPEND kept "\"\"")
                set(mode raw)
            elseif(rest MATCHES "^\"(\\\\.|[^\"\\\\])*\"")
                string(LENGTH "${CMAKE_MATCH_0}" length)
                string(SUBSTRING "${rest}" ${length} -1 rest)
                string(APPEND kept "\"\"")
            elseif(rest MATCHES "^'(\\\\.|[^'\\\\])*'")
                string(LENGTH "${CMAKE_MATCH_0}" length)
                string(SUBSTRING "${rest}" ${length} -1 rest)
                string(APPEND kept "''")
            else()
                # A lone "/", a digit separator, or a literal that goes on past the line.
                string(SUBSTRING "${rest}" 0 1 first)
                string(APPEND kept "${first}")
                string(SUBSTRING "${rest}" 1 -1 rest)
            endif()
        endwhile()
        # A leading empty element would be lost from the list.
        list(APPEND code " ${kept}")
    endforeach()
    set(${out} "${code}" PARENT_SCOPE)
endfunction()

set(throw_mark "(^|[^A-Za-z0-9_])throw([^A-Za-z0-9_]|$)")
set(answer_marks
    "(^|[^A-Za-z0-9_:])(morvick::)?Expected<[^$=()]*>[ \t&*]*[A-Za-z_~][A-Za-z0-9_:]*[ \t]*[(]"
    "->[ \t]*(morvick::)?Expected<"
    "(^|[^A-Za-z0-9_])using[ \t]+[A-Za-z_][A-Za-z0-9_]*[ \t]*=[ \t]*(morvick::)?Expected<")

# What LINE does that ROW's styles do not allow, or nothing.
function(breach_of line layer out)
    set(${out} "" PARENT_SCOPE)
    if(NOT "exceptions" IN_LIST styles_${layer} AND line MATCHES "${throw_mark}")
        set(thrown "")
        if(line MATCHES "(^|[^A-Za-z0-9_])throw[ \t]+([A-Za-z_:][A-Za-z0-9_:]*)")
            set(thrown "${CMAKE_MATCH_2}")
        endif()
        string(REGEX REPLACE "^.*::" "" short "${thrown}")
        if(thrown STREQUAL "")
            set(${out} "rethrows" PARENT_SCOPE)
            return()
        elseif(NOT thrown STREQUAL "std::logic_error" AND NOT short IN_LIST throws_${layer})
            set(${out} "throws ${thrown}" PARENT_SCOPE)
            return()
        endif()
    endif()
    if(NOT "Expected" IN_LIST styles_${layer})
        foreach(mark IN LISTS answer_marks)
            if(line MATCHES "${mark}")
                set(${out} "answers Expected" PARENT_SCOPE)
                return()
            endif()
        endforeach()
    endif()
endfunction()

sources_below("${tops}" sources)

set(checked 0)
set(faults "")
foreach(source IN LISTS sources)
    layer_of("${source}" own)
    if(own STREQUAL "")
        list(APPEND faults "${source}: in no row of cmake/check_error_style.cmake")
        continue()
    endif()
    is_test_file("${source}" test)
    if(test)
        continue()
    endif()
    string(LENGTH "${own}/" length)
    string(SUBSTRING "${source}" ${length} -1 inside)
    if(inside IN_LIST others_${own})
        continue()
    endif()
    math(EXPR checked "${checked} + 1")
    code_lines("${TOP}/${source}" lines)
    set(number 0)
    foreach(line IN LISTS lines)
        math(EXPR number "${number} + 1")
        breach_of("${line}" "${own}" breach)
        if(NOT breach STREQUAL "")
            list(APPEND faults "${source}:${number} ${breach}: row \"${row_${own}}\"")
        endif()
    endforeach()
endforeach()

if(faults)
    list(LENGTH faults count)
    list(JOIN faults "\n  " text)
    message(FATAL_ERROR "${count} breach(es) of the error style table "
            "(cmake/check_error_style.cmake):\n  ${text}")
endif()
message(STATUS "check_error_style: ${checked} files, each in its row's style")
