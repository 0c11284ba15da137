# Runs a check of the tree (check_layers.cmake, or the one CHECK names) on one fixture tree and
# checks its verdict.
#   cmake -DFIXTURE=<fixture folder> [-DCHECK=check_error_style] -P cmake/check_layers_fixture.cmake
# A fixture with a breach.txt must fail with exactly one breach, and its output must hold every
# line of breach.txt; a fixture without one must pass.
cmake_minimum_required(VERSION 3.25)

if(NOT CHECK)
    set(CHECK check_layers)
endif()

if(NOT IS_DIRECTORY "${FIXTURE}")
    message(FATAL_ERROR "check_layers_fixture: no fixture folder \"${FIXTURE}\"")
endif()

execute_process(
    COMMAND "${CMAKE_COMMAND}" -DTOP=${FIXTURE} -P ${CMAKE_CURRENT_LIST_DIR}/${CHECK}.cmake
    RESULT_VARIABLE result
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output)

if(NOT EXISTS "${FIXTURE}/breach.txt")
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${FIXTURE} should pass ${CHECK}, but:\n${output}")
    endif()
    return()
endif()

if(result EQUAL 0)
    message(FATAL_ERROR "${FIXTURE} should fail ${CHECK}, but passed:\n${output}")
endif()
if(NOT output MATCHES "([0-9]+) breach\\(es\\) of the " OR NOT CMAKE_MATCH_1 EQUAL 1)
    message(FATAL_ERROR "${FIXTURE} should fail for exactly one breach, but:\n${output}")
endif()
file(STRINGS "${FIXTURE}/breach.txt" expected)
foreach(line IN LISTS expected)
    string(FIND "${output}" "${line}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "${FIXTURE}: ${CHECK} does not say \"${line}\":\n${output}")
    endif()
endforeach()
message(STATUS "${FIXTURE}: the one breach breach.txt names")
