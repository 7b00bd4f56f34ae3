# The pursuit road (track 2), headless on virtual time, the player driven by an input script past
# the patrol car at the first speed trap. Checks, from the game's own log lines in their order,
# how the police run the chase that follows, and that nothing asserted and no graphics call failed.
# -DBUILD=<build dir> -DGAME=<tz2> -DDIR=<scratch folder> -DSTEPS=<steps> -DSCRIPT=<input script>
#   [-DESCALATION=<input script> -DESCALATION_STEPS=<steps>, for the arrest ending]
#   -DENDING=arrest|escape|spikes|chases
# arrest (hard): one race on the long pursuit road (track 3) with the escalation script
#   ESCALATION: four chases of the player, each a level higher than the chases before it allow
#   (levels 3, 4, 4 and 5), and each with what the strategy the police drew for it at random
#   sends (a backup car or a second cop placed behind the player, a roadblock ahead, the
#   helicopter); the player outruns the first three until their escape countdowns run out, and the
#   fourth, opened when the player runs into a patrol car, ends when the player brakes to a stand
#   and the police make the arrest, with its scene. A second run of it, with the system's libraries mapped
#   elsewhere, leaves byte-identical logs and frames and the same audit lines. On the pursuit road
#   (track 2) SCRIPT stops after the first speed trap and is arrested at a level-3 chase's
#   roadblock with its spike strip, which the police file forces, and with -helicoptersOnly the
#   helicopter comes instead and drops its barrels on the player.
# stop (hard, make run's race): SCRIPT stops in the level-3 chase after the first speed trap and
#   is arrested, for the police's own draw, for each of the level's four strategies in turn and
#   with -helicoptersOnly.
# escape (medium): the chase opens at pursuit level 2 and calls a backup car, placed behind the
#   player, who outruns the police until the escape countdown runs out ("Arrest Eluded") and
#   drives on to the finish and the race's end.
# spikes (medium, no computer racers or traffic): the police file forces a level-3 chase with a
#   roadblock of one cop and a spike strip ahead, and the player, who never brakes, runs over the
#   strip and bursts a tyre.
# chases (hard, the long pursuit road, track 3, no computer racers or traffic): the player never
#   brakes and is chased again and again: a first chase at pursuit level 3 with what its drawn
#   strategy sends, outrun, then at the next patrol car a second chase at level 4 with a backup
#   car, outrun too, and on to the finish.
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

# The player's chases from level 3 up: for each, its level, the strategy the police drew for it
# at random (any timeline may give any of them) and what that strategy sends, as lines of the log
# in their order. Sets `chase_<n>` (n from 0) in the caller: the chase's start and what it sends.
# Every level sends a strategy's own: level 3 a backup car called a while later or a second cop at
# once, both placed behind the player (0, 3), a roadblock ahead (1) or the helicopter (2); levels
# 4 and 5 a second cop placed behind at once, and at level 4 a roadblock (2) or the helicopter
# (3), at level 5 the helicopter (0) or a roadblock (1).
function(player_chases name log)
  set(behind "AI::CopDispatcher::placeBackupCops\\(\\): entity [0-9]+ placed 200 m behind entity 0")
  set(helicopter "AI::CopDispatcher::manageHelicopter\\(\\): helicopter joins the chase of perp 0")
  set(roadblock "RoadblockLocationManager::allocateLocation\\(\\): got location"
                "AI::RoadblockLocation::assignCopToRoadblock\\(\\): assigned cop 1000[0-9][0-9] to location")
  # Roadblock types 0 and 2 have a spike strip.
  set(strip "AI::RoadblockLocation::assignSpikestripToRoadblock:: assigned spikestrip [0-9]+ to location")
  string(REGEX MATCHALL "ConfigPursuitLevel_[3-5]\\(\\): strategy [0-9]+[^\n]*" configs "${log}")
  set(n 0)
  foreach(config IN LISTS configs)
    if(NOT config MATCHES "_([3-5])\\(\\): strategy ([0-9]+)")
      message(FATAL_ERROR "cannot read '${config}'")
    endif()
    set(level ${CMAKE_MATCH_1})
    set(strategy ${CMAKE_MATCH_2})
    set(type -1)
    if(config MATCHES "roadblock = ([0-2])")
      set(type ${CMAKE_MATCH_1})
    endif()
    set(lines "AI::CopDispatcher::joinChase\\(\\): chase started, pursuit level ${level}, chose strategy ${strategy}")
    if(level GREATER 3)
      list(APPEND lines "${behind}")
    endif()
    string(CONCAT key ${level} ":" ${strategy})
    if(key MATCHES "^3:[03]$")
      list(APPEND lines "${behind}")
    elseif(key MATCHES "^(3:2|4:3|5:0)$")
      list(APPEND lines "${helicopter}")
    elseif(key MATCHES "^(3:1|4:2|5:1)$")
      list(APPEND lines ${roadblock})
      if(type EQUAL 0 OR type EQUAL 2)
        list(APPEND lines "${strip}")
      endif()
    elseif(NOT key MATCHES "^4:[01]$")
      message(FATAL_ERROR "the ${name} race's level-${level} chase chose strategy ${strategy}, which is no strategy of its level")
    endif()
    message(STATUS "${name}: player's chase ${n} at pursuit level ${level} chose strategy ${strategy}")
    set(chase_${n} ${lines} PARENT_SCOPE)
    math(EXPR n "${n} + 1")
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
  set(player_trap "AIcop\\[[0-9]+\\]: speed trap! entity 0\\[CLIENT\\]")
  pursuit(first -difficulty hard -aicars 2)
  player_chases(first "${log}")
  in_order(first "${log}" ${trap}
           "AI::CopDispatcher::joinChase\\(\\): skill level 2: chase 0 -> pursuit level 3"
           ${chase_0}
           "RACEMANAGER: Informed by AI of Arrest Eluded. Intensity: 3"
           "${player_trap}"
           "AI::CopDispatcher::joinChase\\(\\): skill level 2: chase 1 -> pursuit level 4"
           ${chase_1}
           "RACEMANAGER: Informed by AI of Arrest Eluded. Intensity: 4"
           "${player_trap}"
           ${chase_2}
           "RACEMANAGER: Informed by AI of Arrest Eluded. Intensity: 4"
           "CopDispatcher::joinChase\\(\\): cop [0-9]+ requested to join chase with CLIENT"
           "AI::CopDispatcher::joinChase\\(\\): skill level 2: chase 3 -> pursuit level 5"
           ${chase_3}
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
  # On the pursuit road the stopping script meets a roadblock with its spike strip, which the
  # police file forces (the first chase's level as the difficulty gives it, 3 on hard, and a
  # roadblock of one cop and a strip), and is arrested; with -helicoptersOnly and the demo police
  # file the helicopter comes instead.
  string(REPLACE "startPursuitLevel=-1" "startPursuitLevel=1" text "${chasedefs}")
  string(REPLACE "startPursuitStrategy=-1" "startPursuitStrategy=2" text "${text}")
  file(WRITE ${defs} "${text}")
  set(course -track 2 -laps 1)
  # The car stands where the chasing cops reach it only if it stops in time: this run brakes at
  # 22 s of the script's clock instead of its 30 s, in front of the roadblock. Where the cops are
  # when it stands is chance too (they meet traffic and the roadblock): it holds for this game's
  # draws, not for every one.
  file(READ ${SCRIPT} keys)
  string(REGEX REPLACE "\n30000 key Up up\n30000 key Down down" "\n22000 key Up up\n22000 key Down down" keys "${keys}")
  if(NOT keys MATCHES "\n22000 key Down down")
    message(FATAL_ERROR "no brake at 30000 in ${SCRIPT}")
  endif()
  file(WRITE ${DIR}/road.txt "${keys}")
  set(ENV{TZ2_INPUT_SCRIPT} ${DIR}/road.txt)
  set(ENV{TZ2_RACE_STEPS} ${STEPS})
  pursuit(road -difficulty hard)
  in_order(road "${log}" ${trap}
           "AI::CopDispatcher::joinChase\\(\\): skill level 2: chase 0 -> pursuit level 3"
           "AI::CopDispatcher::joinChase\\(\\): startPursuitStrategy 2"
           "AI::CopDispatcher::joinChase\\(\\): chase started, pursuit level 3, chose strategy 1"
           "RoadblockLocationManager::allocateLocation\\(\\): got location"
           "AI::RoadblockLocation::assignCopToRoadblock\\(\\): assigned cop 1000[0-9][0-9] to location"
           "AI::RoadblockLocation::assignSpikestripToRoadblock:: assigned spikestrip [0-9]+ to location"
           ${arrest})
  file(WRITE ${defs} "${chasedefs}")
  set(ENV{TZ2_INPUT_SCRIPT} ${SCRIPT})
  pursuit(helicopter -difficulty hard -helicoptersOnly)
  in_order(helicopter "${log}" ${trap}
           "AI::CopDispatcher::joinChase\\(\\): chase started, pursuit level 3, chose strategy 2"
           "AI::CopDispatcher::manageHelicopter\\(\\): helicopter joins the chase of perp 0"
           "AI::CopDispatcher::manageHelicopter\\(\\): helicopter sent after perp 0"
           "AI::Helicopter::dropProjectiles\\(\\): barrel [0-9]+ dropped [0-9.]+ m above perp 0"
           "FE::RunRace end: racer 0")
elseif(ENDING STREQUAL "stop")
  # make run's race with SCRIPT: the player who stops in the chase is arrested by the police
  # cars that come back to it, whichever strategy the police take at level 3, as drawn and as
  # TZ2_POLICE_STRATEGY gives each in turn, and with -helicoptersOnly.
  set(stopped "AI::Chase::registerWinner\\(\\): cops win"
              "Perp is parked"
              "AI::CopDispatcher: starting arrest animation sequence"
              "RACEMANAGER: Informed by AI of 0'sArrest"
              "FE::RunRace end: racer 0")
  set(opening ${trap} "AI::CopDispatcher::joinChase\\(\\): skill level 2: chase 0 -> pursuit level 3")
  pursuit(drawn -difficulty hard)
  in_order(drawn "${log}" ${opening} "chase started, pursuit level 3, chose strategy [0-3]" ${stopped})
  foreach(strategy 0 1 2 3)
    set(ENV{TZ2_POLICE_STRATEGY} ${strategy})
    pursuit(strategy_${strategy} -difficulty hard)
    in_order(strategy_${strategy} "${log}" ${opening}
             "AI::CopDispatcher::joinChase\\(\\): strategy ${strategy} as TZ2_POLICE_STRATEGY gives it"
             "chase started, pursuit level 3, chose strategy ${strategy}" ${stopped})
  endforeach()
  unset(ENV{TZ2_POLICE_STRATEGY})
  pursuit(helicopter -difficulty hard -helicoptersOnly)
  in_order(helicopter "${log}" ${opening} "chase started, pursuit level 3, chose strategy 2"
           "AI::CopDispatcher::manageHelicopter\\(\\): helicopter joins the chase of perp 0" ${stopped})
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
  # The chases are the player's own: no computer racers or traffic on the road, whose crashes and
  # chases (a racer's chase may take the one helicopter) would decide them.
  set(course -track 3 -laps 1)
  set(police -aicops 5 -checkpoints 0 -aiprint)
  pursuit(chases -difficulty hard -aicars 0)
  set(player_trap "AIcop\\[[0-9]+\\]: speed trap! entity 0\\[CLIENT\\]")
  player_chases(chases "${log}")
  in_order(chases "${log}" ${trap}
           "AI::CopDispatcher::joinChase\\(\\): skill level 2: chase 0 -> pursuit level 3"
           ${chase_0}
           "RACEMANAGER: Informed by AI of Arrest Eluded. Intensity: 3"
           "${player_trap}"
           "AI::CopDispatcher::joinChase\\(\\): skill level 2: chase 1 -> pursuit level 4"
           ${chase_1}
           "RACEMANAGER: Informed by AI of Arrest Eluded. Intensity: 4"
           "RACEMANAGER: Informed by AI of Lap Completion. Lap Number: 0  RaceTicks: [0-9]+. CarIndex: 0 "
           "FE::RunRace end: racer 0")
  if(log MATCHES "cops win|0'sArrest")
    message(FATAL_ERROR "the player who outran the police was arrested:\n${log}")
  endif()
else()
  message(FATAL_ERROR "ENDING is arrest, stop, escape, spikes or chases, not '${ENDING}'")
endif()
