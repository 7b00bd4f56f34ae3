# The pursuit road (track 2), headless on virtual time, the player driven by an input script past
# the patrol car at the first speed trap. Checks, from the game's own log lines in their order,
# how the police run the chase that follows, and that nothing asserted and no graphics call failed.
# -DBUILD=<build dir> -DGAME=<tz2> -DDIR=<scratch folder> -DSTEPS=<steps> -DSCRIPT=<input script>
#   [-DESCALATION=<input script> -DESCALATION_STEPS=<steps>, for the arrest ending]
#   -DENDING=arrest|escape|spikes|chases
# arrest (hard): one race on the long pursuit road (track 3) with the escalation script
#   ESCALATION: the first chase opens at pursuit level 3 and draws a backup car, placed behind the
#   player, who outruns it; the next patrol car's chase opens a level higher and a roadblock with
#   its spike strip goes up ahead, which the player crashes through past the strip, and the
#   escape countdown runs out; a third chase, at level 4 again, is outrun too, and the fourth,
#   opened when the player runs into a patrol car, comes at level 5 with the helicopter, which
#   drops its barrels on the player, whom the police bring to a stand and arrest with the arrest
#   scene. A second run of it, with the system's libraries mapped elsewhere, leaves
#   byte-identical logs and frames and the same audit lines. On the pursuit road (track 2)
#   SCRIPT stops after the first speed trap and is arrested at a level-3 chase's roadblock with
#   its spike strip, and with -helicoptersOnly the helicopter comes instead and drops its barrels
#   on the player.
# escape (medium): the chase opens at pursuit level 2 and calls a backup car, placed behind the
#   player, who outruns the police until the escape countdown runs out ("Arrest Eluded") and
#   drives on to the finish and the race's end.
# spikes (medium, no computer racers or traffic): the police file forces a level-3 chase with a
#   roadblock of one cop and a spike strip ahead, and the player, who never brakes, runs over the
#   strip and bursts a tyre.
# chases (hard, the long pursuit road, track 3): the player never brakes and is chased again and
#   again: a first chase at pursuit level 3 with a backup car, outrun, then at the next patrol car
#   a second chase at level 4 with its own backup, outrun too, and on to the finish.
include(${CMAKE_CURRENT_LIST_DIR}/demorun.cmake)
demo_race_setup(${STEPS})
set(ENV{TZ2_INPUT_SCRIPT} ${SCRIPT})
set(ENV{TZ2_FRAME_DUMP_EVERY} 120)
set(course -track 2 -laps 1)
# Of five police cars the last two are kept for roadblocks: three patrol.
set(police -aicops 5 -checkpoints 0 -traffic -aiprint)

# One run: its log, audit lines and the checksums of its frames under ${DIR}/${name}; `log` gets
# the race's part of the log.
function(pursuit name)
  demo_race_fresh_run()
  demo_race_play(${police} ${ARGN})
  # An assertion's box, or a graphics call's failure box, with the lines that say what failed.
  if(out MATCHES "Assertion Failed[^\n]*\n[^\n]*\n[^\n]*\n[^\n]*")
    message(FATAL_ERROR "the ${name} run asserted: ${CMAKE_MATCH_0}")
  endif()
  if(out MATCHES "MessageBox[^\n]*")
    message(FATAL_ERROR "the ${name} run showed a box: ${CMAKE_MATCH_0}")
  endif()
  demo_race_keep_run(${name})
  file(READ ${DIR}/${name}/stdout.txt all)
  string(FIND "${all}" "FE::RunRace start:" start)
  if(start LESS 0)
    message(FATAL_ERROR "the ${name} race did not start:\n${all}")
  endif()
  string(SUBSTRING "${all}" ${start} -1 race)
  set(log "${race}" PARENT_SCOPE)
endfunction()

# Each expected line in its order, after the one before it.
function(in_order name log)
  set(rest "${log}")
  foreach(line IN LISTS ARGN)
    string(REGEX MATCH "${line}[^\n]*" found "${rest}")
    if(found STREQUAL "")
      message(FATAL_ERROR "no line matching '${line}' (in order) in the ${name} race's log:\n${log}")
    endif()
    message(STATUS "${name}: ${found}")
    string(FIND "${rest}" "${found}" at)
    string(LENGTH "${found}" n)
    math(EXPR at "${at} + ${n}")
    string(SUBSTRING "${rest}" ${at} -1 rest)
  endforeach()
endfunction()

set(trap "AIcop\\[[0-9]+\\]: speed trap! entity 0\\[CLIENT\\] [0-9.]+ meters away travelling at [0-9.]+ mph, BUSTED!"
         "CopDispatcher::joinChase\\(\\): cop [0-9]+ requested to join chase with CLIENT")

if(ENDING STREQUAL "arrest")
  set(arrest "AI::Chase::registerWinner\\(\\): cops win"
             "Perp is parked"
             "AI::CopDispatcher: starting arrest animation sequence"
             "RACEMANAGER: Informed by AI of 0'sArrest"
             "FE::RunRace end: racer 0")
  # The police file of this race: short escape countdowns, so that the long road holds four
  # chases of the player with their escapes and grace periods.
  set(defs ${DIR}/data/AI/AIChaseDefs.ini)
  file(READ ${defs} chasedefs)
  string(REPLACE "pursuitLevel_3_Duration=45" "pursuitLevel_3_Duration=22" text "${chasedefs}")
  string(REPLACE "pursuitLevel_4_Duration=45" "pursuitLevel_4_Duration=10" text "${text}")
  string(REPLACE "pursuitLevel_5_Duration=45" "pursuitLevel_5_Duration=19" text "${text}")
  file(WRITE ${defs} "${text}")
  set(course -track 3 -laps 1)
  set(ENV{TZ2_INPUT_SCRIPT} ${ESCALATION})
  set(ENV{TZ2_RACE_STEPS} ${ESCALATION_STEPS})
  set(backup "AI::CopDispatcher::placeBackupCops\\(\\): entity [0-9]+ placed 200 m behind entity 0")
  set(player_trap "AIcop\\[[0-9]+\\]: speed trap! entity 0\\[CLIENT\\]")
  pursuit(first -difficulty hard -aicars 2)
  in_order(first "${log}" ${trap}
           "AI::CopDispatcher::joinChase\\(\\): skill level 2: chase 0 -> pursuit level 3"
           "AI::CopDispatcher::addCopToChase\\(\\): adding cop [0-9]+"
           "AI::CopDispatcher::joinChase\\(\\): chase started, pursuit level 3"
           "${backup}"
           "RACEMANAGER: Informed by AI of Arrest Eluded. Intensity: 3"
           "${player_trap}"
           "AI::CopDispatcher::joinChase\\(\\): skill level 2: chase 1 -> pursuit level 4"
           "AI::CopDispatcher::joinChase\\(\\): chase started, pursuit level 4, chose strategy 2"
           "RoadblockLocationManager::allocateLocation\\(\\): got location"
           "AI::RoadblockLocation::assignCopToRoadblock\\(\\): assigned cop 1000[0-9][0-9] to location"
           "AI::RoadblockLocation::assignSpikestripToRoadblock:: assigned spikestrip [0-9]+ to location"
           "RACEMANAGER: Informed by AI of Arrest Eluded. Intensity: 4"
           "${player_trap}"
           "AI::CopDispatcher::joinChase\\(\\): chase started, pursuit level 4"
           "RACEMANAGER: Informed by AI of Arrest Eluded. Intensity: 4"
           "CopDispatcher::joinChase\\(\\): cop [0-9]+ requested to join chase with CLIENT"
           "AI::CopDispatcher::joinChase\\(\\): skill level 2: chase 3 -> pursuit level 5"
           "AI::CopDispatcher::joinChase\\(\\): chase started, pursuit level 5, chose strategy 0"
           "AI::CopDispatcher::manageHelicopter\\(\\): helicopter joins the chase of perp 0"
           "AI::CopDispatcher::manageHelicopter\\(\\): helicopter sent after perp 0"
           "AI::Helicopter::dropProjectiles\\(\\): barrel [0-9]+ dropped [0-9.]+ m above perp 0"
           ${arrest})
  # The second run with one more library loaded ahead of the game: the loader then maps
  # everything a few pages lower, which must not move the game's own objects (the log prints
  # where the helicopter's barrels are). The address sanitizer's runtime must otherwise come first.
  set(ENV{LD_PRELOAD} libBrokenLocale.so.1)
  set(asan "$ENV{ASAN_OPTIONS}")
  set(ENV{ASAN_OPTIONS} "${asan}:verify_asan_link_order=0")
  pursuit(second -difficulty hard -aicars 2)
  unset(ENV{LD_PRELOAD})
  set(ENV{ASAN_OPTIONS} "${asan}")
  demo_race_same_runs(first second)
  # On the pursuit road with the demo police file the stopping script meets a roadblock with its
  # spike strip and is arrested; with -helicoptersOnly the helicopter comes instead.
  file(WRITE ${defs} "${chasedefs}")
  set(course -track 2 -laps 1)
  set(ENV{TZ2_INPUT_SCRIPT} ${SCRIPT})
  set(ENV{TZ2_RACE_STEPS} ${STEPS})
  pursuit(road -difficulty hard)
  in_order(road "${log}" ${trap}
           "AI::CopDispatcher::joinChase\\(\\): skill level 2: chase 0 -> pursuit level 3"
           "AI::CopDispatcher::joinChase\\(\\): chase started, pursuit level 3"
           "RoadblockLocationManager::allocateLocation\\(\\): got location"
           "AI::RoadblockLocation::assignCopToRoadblock\\(\\): assigned cop 1000[0-9][0-9] to location"
           "AI::RoadblockLocation::assignSpikestripToRoadblock:: assigned spikestrip [0-9]+ to location"
           ${arrest})
  pursuit(helicopter -difficulty hard -helicoptersOnly)
  in_order(helicopter "${log}" ${trap}
           "AI::CopDispatcher::joinChase\\(\\): chase started, pursuit level 3, chose strategy 2"
           "AI::CopDispatcher::manageHelicopter\\(\\): helicopter joins the chase of perp 0"
           "AI::CopDispatcher::manageHelicopter\\(\\): helicopter sent after perp 0"
           "AI::Helicopter::dropProjectiles\\(\\): barrel [0-9]+ dropped [0-9.]+ m above perp 0"
           "FE::RunRace end: racer 0")
elseif(ENDING STREQUAL "escape")
  pursuit(escape -difficulty medium)
  in_order(escape "${log}" ${trap}
           "AI::CopDispatcher::joinChase\\(\\): skill level 1: chase 0 -> pursuit level 2"
           "AI::CopDispatcher::joinChase\\(\\): chase started, pursuit level 2, chose strategy 1"
           "AI::CopDispatcher::addCopToChase\\(\\): adding cop [0-9]+, pursuit tactic: content to pursue"
           "AI::CopDispatcher::placeBackupCops\\(\\): entity [0-9]+ placed 200 m behind entity 0"
           "AI::Chase::registerWinner\\(\\): perp wins"
           "RACEMANAGER: Informed by AI of Arrest Eluded. Intensity: 2"
           "RACEMANAGER: Informed by AI of Lap Completion. Lap Number: [0-9]+  RaceTicks: [0-9]+. CarIndex: 0 "
           "FE::RunRace end: racer 0")
  if(log MATCHES "cops win|0'sArrest")
    message(FATAL_ERROR "the player who outran the police was arrested:\n${log}")
  endif()
elseif(ENDING STREQUAL "spikes")
  # The police file forces the first chase to pursuit level 3 with a roadblock of one cop and a
  # spike strip, whose strip lies across the player's lane; neither computer racers nor traffic
  # push the player out of that lane on the way to it.
  set(defs ${DIR}/data/AI/AIChaseDefs.ini)
  file(READ ${defs} text)
  string(REPLACE "startPursuitLevel=-1" "startPursuitLevel=3" text "${text}")
  string(REPLACE "startPursuitStrategy=-1" "startPursuitStrategy=2" text "${text}")
  file(WRITE ${defs} "${text}")
  set(police -aicops 5 -checkpoints 0 -aiprint)
  pursuit(spikes -difficulty medium -aicars 0)
  in_order(spikes "${log}" ${trap}
           "AI::CopDispatcher::joinChase\\(\\): startPursuitStrategy 2"
           "AI::ConfigPursuitLevel_3\\(\\): strategy 1 -> roadblock = 0"
           "AI::CopDispatcher::joinChase\\(\\): chase started, pursuit level 3, chose strategy 1"
           "AI::RoadblockLocation::assignCopToRoadblock\\(\\): assigned cop 1000[0-9][0-9] to location"
           "AI::RoadblockLocation::assignSpikestripToRoadblock:: assigned spikestrip [0-9]+ to location"
           "AI::RacerBase::checkSpikeStrips\\(\\): entity 0 ran over spike strip [0-9]+, tyre [0-3] burst"
           "FE::RunRace end: racer 0")
elseif(ENDING STREQUAL "chases")
  set(course -track 3 -laps 1)
  pursuit(chases -difficulty hard -aicars 2)
  # The player's own chases: the computer racers' chases open at level 1, so the player's escapes
  # are the ones told at levels 3 and 4.
  set(player_trap "AIcop\\[[0-9]+\\]: speed trap! entity 0\\[CLIENT\\]")
  set(backup "AI::CopDispatcher::placeBackupCops\\(\\): entity [0-9]+ placed 200 m behind entity 0")
  in_order(chases "${log}" ${trap}
           "AI::CopDispatcher::joinChase\\(\\): skill level 2: chase 0 -> pursuit level 3"
           "AI::CopDispatcher::joinChase\\(\\): chase started, pursuit level 3"
           "${backup}"
           "RACEMANAGER: Informed by AI of Arrest Eluded. Intensity: 3"
           "${player_trap}"
           "AI::CopDispatcher::joinChase\\(\\): skill level 2: chase 1 -> pursuit level 4"
           "AI::CopDispatcher::joinChase\\(\\): chase started, pursuit level 4"
           "${backup}"
           "RACEMANAGER: Informed by AI of Arrest Eluded. Intensity: 4"
           "RACEMANAGER: Informed by AI of Lap Completion. Lap Number: 0  RaceTicks: [0-9]+. CarIndex: 0 "
           "FE::RunRace end: racer 0")
  if(log MATCHES "cops win|0'sArrest")
    message(FATAL_ERROR "the player who outran the police was arrested:\n${log}")
  endif()
else()
  message(FATAL_ERROR "ENDING is arrest, escape, spikes or chases, not '${ENDING}'")
endif()
