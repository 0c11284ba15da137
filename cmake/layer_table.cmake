# What the tree checks (check_layers.cmake, check_error_style.cmake) share: a table of rows
# "<layer> | <column> | <column> ...", one per layer folder, and the walk over the sources below
# the layers' top folders.

# Column COLUMN of ENTRY (0: the layer), as a list.
function(column_of entry column out)
    string(REPLACE "|" ";" parts "${entry}")
    list(LENGTH parts count)
    set(value "")
    if(column LESS count)
        list(GET parts ${column} value)
        separate_arguments(value UNIX_COMMAND "${value}")
    endif()
    set(${out} "${value}" PARENT_SCOPE)
endfunction()

# Reads the rows of the list ENTRIES: `names` (the layers), `tops` (their top folders),
# `row_<layer>` (the row as written) and, for each further argument P at column N (from 1),
# `P_<layer>` (that column of the layer's row).
macro(read_layer_table entries)
    set(names "")
    set(tops "")
    foreach(entry IN LISTS ${entries})
        column_of("${entry}" 0 name)
        list(APPEND names "${name}")
        string(REGEX REPLACE "/.*" "" top "${name}")
        list(APPEND tops "${top}")
        set(column 1)
        foreach(prefix ${ARGN})
            column_of("${entry}" ${column} ${prefix}_${name})
            math(EXPR column "${column} + 1")
        endforeach()
        string(REGEX REPLACE " +" " " row_${name} "${entry}")
    endforeach()
    list(REMOVE_DUPLICATES tops)
endmacro()

# The longest layer of `names` that starts PATH (a folder followed by "/", or the whole path).
function(layer_of path out)
    set(best "")
    set(best_length 0)
    foreach(name IN LISTS names)
        string(LENGTH "${name}" length)
        string(FIND "${path}/" "${name}/" at)
        if(at EQUAL 0 AND length GREATER best_length)
            set(best "${name}")
            set(best_length ${length})
        endif()
    endforeach()
    set(${out} "${best}" PARENT_SCOPE)
endfunction()

# The C and C++ sources below the FOLDERS of TOP, relative to TOP, in order.
function(sources_below folders out)
    set(globs "")
    foreach(folder IN LISTS folders)
        list(APPEND globs "${TOP}/${folder}/*.h" "${TOP}/${folder}/*.cpp" "${TOP}/${folder}/*.c")
    endforeach()
    file(GLOB_RECURSE sources RELATIVE "${TOP}" ${globs})
    list(SORT sources)
    set(${out} "${sources}" PARENT_SCOPE)
endfunction()

# Whether SOURCE is a test's file (a test, its support or fixture, test equipment).
function(is_test_file source out)
    set(test FALSE)
    if(source MATCHES "(_test\\.cpp|_test_support\\.h|_fixture\\.(h|cpp))$"
       OR source MATCHES "(^|/)(test_[^/]*\\.(h|cpp)|testing/.*)$")
        set(test TRUE)
    endif()
    set(${out} ${test} PARENT_SCOPE)
endfunction()
