# The driver run on the planted target must stop with a fault and leave the input behind.
file(REMOVE_RECURSE ${OUT})
execute_process(COMMAND ${DRIVER} --runs 200000 --crashes ${OUT} planted RESULT_VARIABLE rc
                OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(GLOB found ${OUT}/planted-*)
if(rc EQUAL 0 OR NOT found)
  message(FATAL_ERROR "the planted fault was not found (exit ${rc}):\n${out}\n${err}")
endif()
message(STATUS "planted fault found: ${found}")
