# The demo race on skid-mark banks whose shapes keep their pixels apart, behind the data-offset
# flag: two that crashed the texture conversion (tools/fuzz/found) and one whose offset points
# into its own record's header. Each race starts and ends; the last bank is reported as corrupt
# and the race goes on without it.
# -DBUILD=<build dir> -DGAME=<tz2> -DDIR=<scratch folder> -DSTEPS=<steps> -DFOUND=<tools/fuzz/found>
include(${CMAKE_CURRENT_LIST_DIR}/demorun.cmake)
demo_race_setup(${STEPS})
set(banks ${FOUND}/convert-647d3145 ${FOUND}/convert-ff784f25 ${CMAKE_CURRENT_LIST_DIR}/skidmarks-refused.fsh)
foreach(bank IN LISTS banks)
  file(COPY_FILE ${bank} ${DIR}/data/CARS/skidmarks.fsh)
  file(REMOVE_RECURSE ${DIR}/root/c)
  demo_race_play(-checkpoints 0)
  file(STRINGS ${DIR}/root/c/stdout.txt ends REGEX "FE::RunRace end: racer 0")
  if(NOT ends)
    message(FATAL_ERROR "the race on ${bank} did not end in order:\n${out}")
  endif()
  set(refused OFF)
  if(out MATCHES "skidmarks.fsh' CORRUPT SHAPEFILE")
    set(refused ON)
  endif()
  if(bank MATCHES "refused" AND NOT refused)
    message(FATAL_ERROR "${bank} was not reported:\n${out}")
  elseif(NOT bank MATCHES "refused" AND refused)
    message(FATAL_ERROR "${bank} was refused:\n${out}")
  endif()
endforeach()
