# The demo race with a patrol cop, headless on virtual time, driven by an input script: checks
# from the AI's log lines that the cop was placed at a speed trap before the start, joined a
# chase (a speeder at the trap, or a car that ran into it: which one depends on how the race's
# cars meet there), opened it with a pursuit level and a strategy, and called it in on the
# police radio.
# -DBUILD=<build dir> -DGAME=<tz2> -DDIR=<scratch folder> -DSTEPS=<steps>
#   -DSCRIPT=<input script>
include(${CMAKE_CURRENT_LIST_DIR}/demorun.cmake)
demo_race_setup(${STEPS})
set(ENV{TZ2_INPUT_SCRIPT} ${SCRIPT})
# Of three cops the last two are kept for roadblocks: one patrols.
demo_race_play(-aicops 3 -checkpoints 0 -aiprint)
if(out MATCHES "Assertion Failed: [^\n]*")
  message(FATAL_ERROR "the run asserted: ${CMAKE_MATCH_0}")
endif()
file(READ ${DIR}/root/c/stdout.txt log)
string(FIND "${log}" "FE::RunRace start:" start)
if(start LESS 0)
  message(FATAL_ERROR "the race did not start:\n${log}")
endif()
string(SUBSTRING "${log}" ${start} -1 race)
set(expected
    "CopDispatcher::reassign\\(\\): assigned cop 0 to location 0"
    "CopDispatcher::joinChase\\(\\): cop 0 requested to join chase with "
    "AI::CopDispatcher::joinChase\\(\\): chase started, pursuit level [1-5], chose strategy [0-9]+"
    "AI::CopDispatcher::announceChase\\(\\): police radio [0-9]+, perp [0-9]+ ")
# Each line in its order, after the one before it.
set(rest "${race}")
foreach(line IN LISTS expected)
  string(REGEX MATCH "${line}[^\n]*" found "${rest}")
  if(found STREQUAL "")
    message(FATAL_ERROR "no line matching '${line}' (in order) in the race's log:\n${race}")
  endif()
  message(STATUS "${found}")
  string(FIND "${rest}" "${found}" at)
  string(LENGTH "${found}" n)
  math(EXPR at "${at} + ${n}")
  string(SUBSTRING "${rest}" ${at} -1 rest)
endforeach()
if(NOT race MATCHES "FE::RunRace end: racer 0")
  message(FATAL_ERROR "the race did not go on to its end after the chase opened")
endif()
