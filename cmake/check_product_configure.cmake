# Configures the project as a packager does, without tests: -DBUILD_TESTING=OFF with GoogleTest
# and Google Benchmark made unfindable. Fails when any list still needs them or names a test
# target. Run with -DTOP=<source folder> -DOUT=<scratch folder> -DGENERATOR=<generator>.
file(REMOVE_RECURSE ${OUT})
execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${TOP} -B ${OUT} -G ${GENERATOR} -DBUILD_TESTING=OFF
        -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
    RESULT_VARIABLE status
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output)
file(REMOVE_RECURSE ${OUT})
if(NOT status EQUAL 0)
    message(FATAL_ERROR "the product-only configure failed:\n${output}")
endif()
