include(${CMAKE_CURRENT_LIST_DIR}/demorun.cmake)

# For the checks that run in network namespaces: skips the check (returning from the including
# script) where no user and network namespace can be made (some containers forbid them).
macro(net_namespace_or_skip name)
  execute_process(COMMAND unshare -rn true RESULT_VARIABLE ns OUTPUT_QUIET ERROR_QUIET)
  if(NOT ns EQUAL 0)
    message("${name} skipped: no network namespace can be made here")
    return()
  endif()
endmacro()

# For the two-game network checks: skips as above, else writes the demo data under
# ${DIR}/data.
macro(net_pair_prepare name)
  net_namespace_or_skip(${name})
  file(REMOVE_RECURSE ${DIR})
  file(MAKE_DIRECTORY ${DIR}/data)
  demo_data_write(${DIR}/data)
endmacro()
