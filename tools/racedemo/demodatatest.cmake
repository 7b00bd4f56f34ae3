# Writes the demo data set once for the checks of a test run (see demo_data_write in
# demorun.cmake): ${BUILD}/testroot/demodata/data, marked complete when the data kit succeeded.
# -DBUILD=<build dir>
set(shared ${BUILD}/testroot/demodata)
file(REMOVE_RECURSE ${shared})
file(MAKE_DIRECTORY ${shared}/data ${shared}/root)
# The data kit writes its install record into a root of its own, not the user's.
set(ENV{TZ2_ROOT} ${shared}/root)
execute_process(COMMAND ${CMAKE_CURRENT_LIST_DIR}/demodata.sh ${BUILD} ${shared}/data
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "demo data: ${rc} ${err}")
endif()
file(TOUCH ${shared}/complete)
