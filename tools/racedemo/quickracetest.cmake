# The main menu's quick race as `make run` starts it, headless on virtual time (the input script
# SCRIPT: Quick race, then the player drives to the finish behind the computer racers). The race
# must end by itself after the finish, and every reader of the finishing place must agree: the
# finish banner, the standings panel (whose row of the player carries the profile's driver name),
# the race's places at its end, the audit line and the saved profile (a win counted only for
# first place). The frames of the finish are kept in ${DIR}/frames.
# -DBUILD=<build dir> -DGAME=<tz2> -DDIR=<scratch folder> -DSCRIPT=<input script> -DSTEPS=<limit>
include(${CMAKE_CURRENT_LIST_DIR}/demorun.cmake)
demo_race_setup(${STEPS})
demo_race_scripted_frames(60)
execute_process(COMMAND ${_emu} ${GAME} -track 2 -laps 1 -aicars 3 -aicops 5 -checkpoints 0 -traffic -difficulty hard
                WORKING_DIRECTORY ${DIR}/data RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
file(READ ${DIR}/root/c/stdout.txt log)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the game ended with ${rc}:\n${out}")
endif()
if(NOT log MATCHES "FE::Run: the menus end with 2" OR NOT log MATCHES "FE::RunRace end: racer 0 ")
  message(FATAL_ERROR "the quick race did not run from the main menu:\n${log}")
endif()
if(log MATCHES "FE::RunRace: the race has not ended after")
  string(REGEX MATCHALL "[^\n]*(Lap Completion|RunRace end: racer)[^\n]*" laps "${log}")
  string(REPLACE ";" "\n" laps "${laps}")
  message(FATAL_ERROR "the quick race did not end by itself:\n${laps}")
endif()

# The banner: "<n>th PLACE".
string(REGEX MATCHALL "Banner: \"[^\n]*\"" banners "${log}")
list(GET banners -1 banner)
if(NOT banner MATCHES "Banner: \"([1-8])(st|nd|rd|th) PLACE\"")
  message(FATAL_ERROR "the finish banner shows no place: '${banners}'")
endif()
set(place ${CMAKE_MATCH_1})

# The standings panel as it last stood: every racer finished, the player's row in that place
# under the profile's driver name.
if(NOT log MATCHES "ProfileSaveAtRunEnd: the profile ([^\n]*) is saved")
  message(FATAL_ERROR "the race's profile was not saved:\n${log}")
endif()
set(driver "${CMAKE_MATCH_1}")
string(REGEX MATCHALL "NetStats: [^\n]*" standings "${log}")
list(GET standings -1 rows)
string(REPLACE "NetStats: " "" rows "${rows}")
string(REPLACE " | " ";" rows "${rows}")
list(LENGTH rows listed)
if(NOT listed EQUAL 8)
  message(FATAL_ERROR "the standings list ${listed} racers, not the 8 of the quick race: '${rows}'")
endif()
math(EXPR at "${place} - 1")
list(GET rows ${at} own)
if(NOT own MATCHES "^${place} ${driver} [0-9]+:[0-9][0-9]\\.[0-9][0-9]$")
  message(FATAL_ERROR "the banner's place ${place} is not the player's row of the standings ('${driver}'): '${rows}'")
endif()
if(rows MATCHES "CLIENT|--------")
  message(FATAL_ERROR "the standings name a player CLIENT or list a racer without a time: '${rows}'")
endif()

# A place the player is given elsewhere, read by the regular expression's first group from text:
# the banner's place, or the run fails naming what gave which.
function(expect_banner_place text regex what)
  if(NOT text MATCHES "${regex}")
    message(FATAL_ERROR "${what} gives the player no place:\n${text}")
  endif()
  if(NOT CMAKE_MATCH_1 EQUAL place)
    message(FATAL_ERROR "${what} places the player ${CMAKE_MATCH_1}, the banner ${place}")
  endif()
endfunction()

# The race's places at its end (what the profile records), the player's car 0; the race's last
# word on the racers in the log; the audit line's place, its last field before the time.
expect_banner_place("${log}" "RACEMANAGER: places \\(car:place\\)[^\n]* 0:([0-9]+)" "the race")
expect_banner_place("${log}" "FE::RunRace end: racer 0 car 0 [^\n]* place ([0-9]+)" "the race's end line")
file(STRINGS ${DIR}/root/c/audits.txt audits)
expect_banner_place("${audits}" "\tsingle\tOK\t[01]\t([0-9]+)\t[0-9]+\t$" "the audit line")

# The saved profile: one single race, won only in first place (its image: races per type at
# byte 168, the wins of race type 0 at byte 248).
macro(profile_word var at)
  file(READ "${DIR}/root/Documents/Qv Games/Korvane Zelmora 2/${driver}.sav" _w OFFSET ${at} LIMIT 4 HEX)
  string(REGEX REPLACE "(..)(..)(..)(..)" "\\4\\3\\2\\1" _w "${_w}")
  math(EXPR ${var} "0x${_w}")
endmacro()
profile_word(races 168)
profile_word(wins 248)
if(place EQUAL 1)
  set(expected 1)
else()
  set(expected 0)
endif()
if(NOT races EQUAL 1 OR NOT wins EQUAL expected)
  message(FATAL_ERROR "the saved profile counts ${races} single races and ${wins} wins after finishing ${place}")
endif()
message(STATUS "the quick race ended with the player ${place} of 8 on the banner, the standings, the race, the "
               "audit line and the profile")
