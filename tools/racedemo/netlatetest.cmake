# A game that joins a host before the start but is still loading when the host's player starts
# the race (a slow machine, TZ2_LOAD_WAIT) learns at the end of its loading, from the host, how
# many laps each car of the race has completed: the host's log names each report it sends, the
# joiner's each one it takes, with the laps it had counted itself (none: the first lap ended
# while it loaded) and after the report (the host's count). Its race clock takes the host's time
# from the first car state it hears, so the host's car, which it places by the host's states,
# stands where it stands on the host with the host's laps. The joiner has no car of its own: it
# watches the race from a car's camera, without a HUD, in frames that move.
# -DBUILD=<build dir> -DGAME=<tz2> -DDIR=<scratch folder> -DSCRIPT=<the host's input script>
# -DDIFF=<frame comparer> -DCOUNT=<colour counter>
# Without user and network namespaces (some containers forbid them) the test is skipped.
include(${CMAKE_CURRENT_LIST_DIR}/netpair.cmake)
net_pair_prepare(net_late_join)
# The host's player starts the race 20 s in; the cars end their first lap about 35 s later.
net_pair_run(netlate.sh "the host ended|never kept the pace" 60000)
string(FIND "${client}" "joined server" joined)
string(FIND "${client}" "join refused" refused)
if(joined EQUAL -1 OR NOT refused EQUAL -1)
  message(FATAL_ERROR "the late game did not join before the start:\n${client}")
endif()
if(NOT log MATCHES "the race's loading waits 60000 ms more")
  message(FATAL_ERROR "the late game's loading did not wait:\n${log}")
endif()
# The host's sends, one a car (its player's and the computer car).
string(REGEX MATCHALL "race state of car [0-9]+ to client [0-9]+: [0-9]+ laps completed" sent "${server}")
list(LENGTH sent sends)
if(NOT sends EQUAL 2)
  message(FATAL_ERROR "the host sent ${sends} race states, not one a car:\n${server}")
endif()
# The joiner's reads: the host's laps, its own count before the report and after.
string(REGEX MATCHALL "race state of car [0-9]+: [0-9]+ laps completed by the host's count, [0-9-]+ here, [0-9-]+ after the report, [a-z ]+"
       taken "${client}")
list(LENGTH taken takes)
if(NOT takes EQUAL 2)
  message(FATAL_ERROR "the late game took ${takes} race states, not the two sent:\n${client}")
endif()
foreach(line ${taken})
  string(REGEX MATCH "car ([0-9]+): ([0-9]+) laps completed by the host's count, ([0-9-]+) here, ([0-9-]+) after the report, still racing"
         parts "${line}")
  if(NOT parts)
    message(FATAL_ERROR "a car the report says is out of the race: ${line}")
  endif()
  set(car ${CMAKE_MATCH_1})
  set(host ${CMAKE_MATCH_2})
  set(here ${CMAKE_MATCH_3})
  set(after ${CMAKE_MATCH_4})
  if(NOT host EQUAL 1 OR NOT here EQUAL 0 OR NOT after EQUAL 1)
    message(FATAL_ERROR "car ${car}: the host counted ${host} laps (1 expected: the first ended while the game loaded), "
                        "the late game ${here} before the report (0 expected) and ${after} after it:\n${client}")
  endif()
endforeach()
# From the first car state the late game hears its race clock takes the host's time, and from
# then on the cars it places by the host's states (the host's player's and its computer car) are
# the host's, both of them: at each
# second of the race clock at which such a car was carried on from a fresh state, both games'
# logs give it the same laps completed (but for the second in which a lap ends, which the two may
# log on either side of it) and the same place, within ten metres.
if(NOT client MATCHES "loaded into a running race: the race clock takes the host's ([0-9]+) ticks")
  message(FATAL_ERROR "the late game's race clock did not take the host's time:\n${client}")
endif()
math(EXPR synced "${CMAKE_MATCH_1} / 60 + 1")
net_places_of("${DIR}/server/${logs}" host_keys host_places host_ages host_laps)
net_places_of("${DIR}/client/${logs}" keys places ages laps)
set(differ "")
set(placed 0)
set(placed_cars "")
set(apart "")
list(LENGTH keys n)
math(EXPR n "${n} - 1")
foreach(i RANGE 0 ${n})
  list(GET keys ${i} key)
  string(REGEX REPLACE ":.*$" "" second "${key}")
  string(REGEX REPLACE "^.*:" "" car "${key}")
  list(FIND host_keys "${key}" at)
  if(second LESS synced OR at LESS 0)
    continue()
  endif()
  list(GET ages ${i} age)
  if(age LESS 0 OR age GREATER 30)
    continue()
  endif()
  math(EXPR placed "${placed} + 1")
  list(APPEND placed_cars "${car}")
  list(GET laps ${i} mine)
  list(GET host_laps ${at} theirs)
  if(NOT mine EQUAL theirs)
    list(APPEND differ "${key} ${mine} here, ${theirs} on the host")
  endif()
  list(GET places ${i} here)
  list(GET host_places ${at} there)
  net_places_apart("${here}" "${there}" d2)
  if(d2 GREATER 10000)
    list(APPEND apart "${key}")
  endif()
endforeach()
list(REMOVE_DUPLICATES placed_cars)
list(SORT placed_cars)
if(NOT placed_cars STREQUAL "0;1")
  message(FATAL_ERROR "the late game placed cars ${placed_cars} by the host's states, not the host's player's (0) "
                      "and its computer car's (1)")
endif()
list(LENGTH differ differing)
list(LENGTH apart away)
math(EXPR allowed "${placed} / 10 + 1")
if(placed LESS 10 OR differing GREATER 2 OR away GREATER allowed)
  message(FATAL_ERROR "the late game's race is not the host's after its clock took the host's time: of ${placed} "
                      "seconds at which it placed a car by a fresh host state, the laps differ at ${differ}, the car "
                      "stood more than ten metres from the host's at ${apart}")
endif()
# What the late game shows: the race from a car's camera, moving, over its last frames.
file(GLOB frames "${DIR}/client/frames/*.png")
list(LENGTH frames count)
if(count LESS 10)
  message(FATAL_ERROR "the late game kept ${count} frames")
endif()
math(EXPR last "${count} - 1")
math(EXPR first "${count} - 4")
list(GET frames ${last} b)
foreach(i RANGE ${first} ${last})
  list(GET frames ${i} frame)
  execute_process(COMMAND ${BUILD}/run32 ${COUNT} ${frame} 000000 RESULT_VARIABLE rc OUTPUT_VARIABLE black)
  string(REGEX MATCH "000000 ([0-9]+)" black "${black}")
  if(NOT rc EQUAL 0 OR NOT black OR CMAKE_MATCH_1 GREATER 48000)
    message(FATAL_ERROR "${frame} is black where the race should be (${CMAKE_MATCH_1} black pixels)")
  endif()
endforeach()
list(GET frames ${first} a)
execute_process(COMMAND ${BUILD}/run32 ${DIFF} ${a} ${b} RESULT_VARIABLE rc OUTPUT_VARIABLE moved)
if(NOT rc EQUAL 0 OR NOT moved MATCHES "^([0-9]+) pixels differ" OR CMAKE_MATCH_1 LESS 10000)
  message(FATAL_ERROR "the late game's view stands still over its last frames: ${moved}")
endif()
