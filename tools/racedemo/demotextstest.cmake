# Every text the demo can show reads as written English: the texts the game names, the ones the
# demo data set and the front end's layouts name (text names and numbers in any of their text
# files) and the credits page's lines must each have a written line in the data kit's table, not
# be made from their names. The data kit lists any that are.
# -DBUILD=<build dir> -DDIR=<scratch>
include(${CMAKE_CURRENT_LIST_DIR}/demorun.cmake)
file(REMOVE_RECURSE ${DIR})
file(MAKE_DIRECTORY ${DIR}/data)
demo_data_write(${DIR}/data)
execute_process(COMMAND ${CMAKE_CURRENT_LIST_DIR}/frontendgui.sh ${BUILD}/datakit-run ${DIR}/layouts
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "frontendgui.sh: ${rc} ${err}")
endif()
execute_process(COMMAND ${BUILD}/datakit-run texts-shown ${DIR}/data ${DIR}/layouts RESULT_VARIABLE rc
                OUTPUT_VARIABLE out ERROR_VARIABLE err)
message(STATUS "${out}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "shown texts made from their names:\n${out}${err}")
endif()
