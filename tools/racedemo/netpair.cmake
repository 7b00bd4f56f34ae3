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

# Runs the pair script `script` (netmenu.sh, netlate.sh) in a network namespace of its own with
# the build's programs, ${DIR} and ${SCRIPT}, and any further arguments; fails the check where it
# fails or its output matches `failed` (a regex, or ""), or where either game raised an assertion
# box (a window's player would have had to answer it). Then `server`, `client` (the two games'
# network logs) and `log` (the second game's debug log) hold what they wrote.
macro(net_pair_run script failed)
  execute_process(COMMAND unshare -rn sh -c "ip link set lo up && exec \"$0\" \"$@\""
                          ${CMAKE_CURRENT_LIST_DIR}/${script} ${BUILD}/run32 ${GAME} ${BUILD}/datakit-run ${DIR}/data
                          ${DIR} ${SCRIPT} ${ARGN}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0 OR (NOT "${failed}" STREQUAL "" AND out MATCHES "${failed}"))
    message(FATAL_ERROR "the two games did not run: ${rc}\n${out}")
  endif()
  foreach(end server client)
    file(READ "${DIR}/${end}.out" out)
    if(out MATCHES "Assertion Failed[^\n]*\n[^\n]*\n[^\n]*\n[^\n]*\n[^\n]*")
      message(FATAL_ERROR "the ${end} game raised an assertion box:\n${CMAKE_MATCH_0}")
    endif()
  endforeach()
  set(logs "Documents/Qv Games/Korvane Zelmora 2/netlog.txt")
  file(READ "${DIR}/server/${logs}" server)
  file(READ "${DIR}/client/${logs}" client)
  file(READ "${DIR}/client/c/stdout.txt" log)
endmacro()

# Where a game's cars are at each second of the race clock, from its network log (path):
# "second:car" to "x,y,z" in tenths of a metre, the laps the car has completed there, and for a
# remote car that the positioner carries on from its last state the age in ticks of that state
# (-1 for any other car).
function(net_places_of path out_keys out_places out_ages out_laps)
  file(STRINGS "${path}" lines REGEX "^race second [0-9]+ \\(ticks [0-9]+\\): car [0-9]+ at")
  set(keys "")
  set(places "")
  set(ages "")
  set(laps "")
  foreach(line IN LISTS lines)
    string(REGEX MATCH "^race second ([0-9]+) \\(ticks ([0-9]+)\\): car ([0-9]+) at \\(([-0-9.]+), ([-0-9.]+), ([-0-9.]+)\\), (-?[0-9]+) laps completed(.*)$" _ "${line}")
    list(APPEND keys "${CMAKE_MATCH_1}:${CMAKE_MATCH_3}")
    set(ticks ${CMAKE_MATCH_2})
    set(axes "${CMAKE_MATCH_4}" "${CMAKE_MATCH_5}" "${CMAKE_MATCH_6}")
    list(APPEND laps ${CMAKE_MATCH_7})
    set(rest "${CMAKE_MATCH_8}")
    # only a copy the positioner carries on from its state (SIMULATE) stands where the state says
    set(age -1)
    if(rest MATCHES "SIMULATE, state of ticks (-?[0-9]+)")
      math(EXPR age "${ticks} - (${CMAKE_MATCH_1})")
    endif()
    list(APPEND ages ${age})
    set(place "")
    foreach(axis IN LISTS axes)
      string(REPLACE "." "" tenths "${axis}")
      string(REGEX REPLACE "^(-?)0+([0-9])" "\\1\\2" tenths "${tenths}")
      list(APPEND place ${tenths})
    endforeach()
    string(REPLACE ";" "," place "${place}")
    list(APPEND places "${place}")
  endforeach()
  set(${out_keys} "${keys}" PARENT_SCOPE)
  set(${out_places} "${places}" PARENT_SCOPE)
  set(${out_ages} "${ages}" PARENT_SCOPE)
  set(${out_laps} "${laps}" PARENT_SCOPE)
endfunction()

# The square of the distance between two places of net_places_of, in hundredths of a square metre.
function(net_places_apart a b out)
  string(REPLACE "," ";" a "${a}")
  string(REPLACE "," ";" b "${b}")
  set(d2 0)
  foreach(axis 0 1 2)
    list(GET a ${axis} m)
    list(GET b ${axis} t)
    math(EXPR d2 "${d2} + (${m} - ${t}) * (${m} - ${t})")
  endforeach()
  set(${out} ${d2} PARENT_SCOPE)
endfunction()
