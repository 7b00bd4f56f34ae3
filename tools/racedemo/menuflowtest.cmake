# The menus as `make run` starts them, headless on virtual time, driven by input scripts: the main
# menu's buttons lead to their screens, Esc and Back lead back, and the exit button ends the game
# cleanly without a race (its question is switched off: the exit handler's own tests answer it).
# A script that goes astray leaves the menu to its attract movie and back for ever: the run is
# stopped after ten minutes. FLOW names the check:
#   exit       the exit button ends the game;
#   challenge  into the single challenge and back;
#   controls   into the options' controls page and back;
#   tournament through the single challenge's tournament page, the track selection of its races,
#              the tournament status screen's starting grid and the car selection into its first
#              race (the game ends after a race, so the screens between races are not reached);
#   replay     into the replay screen, where a replay is deleted, back, and in again to watch one,
#              which starts the game phase;
#   race       through the single challenge, the track and the car selection into a race, which
#              loads under the loading screen;
#   profile    the options' profile page makes a new profile, whose file is in the save-data
#              folder and whose profile the next start of the game loads again.
# -DBUILD=<build dir> -DGAME=<tz2> -DDIR=<scratch folder> -DFLOW=<check> -DSCRIPTS=<folder of scripts>
include(${CMAKE_CURRENT_LIST_DIR}/demorun.cmake)
demo_race_setup(60)

# One run of the game on the script; the log of the run in `log`.
macro(menu_run script)
  file(REMOVE_RECURSE ${DIR}/root/c)
  set(ENV{TZ2_INPUT_SCRIPT} ${SCRIPTS}/${script})
  execute_process(COMMAND ${_emu} ${GAME} -nofrustration -track 0 -laps 1 -aicars 0 -checkpoints 0
                  WORKING_DIRECTORY ${DIR}/data RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out
                  TIMEOUT 600)
  if(NOT rc EQUAL 0)
    file(READ ${DIR}/root/c/stdout.txt log)
    message(FATAL_ERROR "the game ended with ${rc}:\n${out}\n${log}")
  endif()
  file(READ ${DIR}/root/c/stdout.txt log)
  if(NOT log MATCHES "FE::Run: the menus end with 6")
    message(FATAL_ERROR "the menus did not end with the exit button (6):\n${log}")
  endif()
  if(log MATCHES "FE::RunRace start")
    message(FATAL_ERROR "a race ran after the exit button:\n${log}")
  endif()
endmacro()

# One run of the game on the script that leaves the menus for a race; the log of the run in `log`.
macro(menu_run_race script)
  file(REMOVE_RECURSE ${DIR}/root/c)
  set(ENV{TZ2_INPUT_SCRIPT} ${SCRIPTS}/${script})
  execute_process(COMMAND ${_emu} ${GAME} -nofrustration -track 0 -laps 1 -aicars 0 -checkpoints 0
                  WORKING_DIRECTORY ${DIR}/data RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out
                  TIMEOUT 600)
  file(READ ${DIR}/root/c/stdout.txt log)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the game ended with ${rc}:\n${out}\n${log}")
  endif()
  if(out MATCHES "Assertion Failed")
    message(FATAL_ERROR "an assertion failed on the way:\n${out}")
  endif()
endmacro()

# The screens the run showed, in order, as "layout.class;...".
macro(menu_screens var)
  string(REGEX MATCHALL "FE::RunInterfaceStack: [^\n]*" _lines "${log}")
  set(${var} "")
  foreach(_l IN LISTS _lines)
    string(REPLACE "FE::RunInterfaceStack: " "" _l "${_l}")
    list(APPEND ${var} "${_l}")
  endforeach()
endmacro()

macro(expect_screens)
  menu_screens(_shown)
  if(NOT "${_shown}" STREQUAL "${ARGN}")
    message(FATAL_ERROR "the screens shown were '${_shown}', not '${ARGN}':\n${log}")
  endif()
endmacro()

macro(expect_log pattern what)
  if(NOT log MATCHES "${pattern}")
    message(FATAL_ERROR "${what}:\n${log}")
  endif()
endmacro()

if(FLOW STREQUAL "exit")
  menu_run(menu_exit.txt)
  expect_screens("Main.MainMenu")
elseif(FLOW STREQUAL "challenge")
  menu_run(menu_challenge.txt)
  expect_screens("Main.MainMenu;SingleChallenge.SingleChallengeScreen;Main.MainMenu")
  expect_log("TZ2SingleChallengeView: page SingleRace.*TZ2SingleChallengeView: page LapKnockout"
             "the race type did not turn the set-up page to the lap knockout")
elseif(FLOW STREQUAL "controls")
  menu_run(menu_controls.txt)
  expect_screens("Main.MainMenu;Options.OptionsScreen;Main.MainMenu")
  expect_log("TZ2OptionsView: page Controls" "the options did not show the controls page")
elseif(FLOW STREQUAL "tournament")
  menu_run_race(menu_tournament.txt)
  expect_screens("Main.MainMenu;SingleChallenge.SingleChallengeScreen;TrackSelect.TrackSelectScreen"
                 "TourneyStatus.TourneyStatus;CarSelect.CarSelectScreen")
  expect_log("TZ2SingleChallengeView: page Tournament" "the race type did not turn the set-up page to the tournament")
  expect_log("TourneyStatus: starting grid, race 0 of 2, [1-9][0-9]* drivers listed"
             "the status screen did not show the starting grid of a new two-race tournament")
  expect_log("FE::Run: the menus end with 4.*FE::ShowLoadingScreen: the race loads under the loading screen.*FE::RunRace start: racer 0"
             "the car selection did not start the tournament's race")
elseif(FLOW STREQUAL "replay")
  menu_run_race(menu_replay.txt)
  expect_screens("Main.MainMenu;Replay.ReplayScreen;Main.MainMenu;Replay.ReplayScreen")
  expect_log("ReplayScreen: the delete question answered 2" "the delete question was not asked and answered yes")
  expect_log("FE::Run: the menus end with 2.*FE::RunRace start: racer 0" "watching a replay did not start the game phase")
elseif(FLOW STREQUAL "race")
  file(REMOVE_RECURSE ${DIR}/root/c)
  set(ENV{TZ2_INPUT_SCRIPT} ${SCRIPTS}/menu_race.txt)
  execute_process(COMMAND ${_emu} ${GAME} -nofrustration -track 0 -laps 1 -aicars 0 -checkpoints 0
                  WORKING_DIRECTORY ${DIR}/data RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out
                  TIMEOUT 600)
  file(READ ${DIR}/root/c/stdout.txt log)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the game ended with ${rc}:\n${out}\n${log}")
  endif()
  expect_screens("Main.MainMenu;SingleChallenge.SingleChallengeScreen;TrackSelect.TrackSelectScreen;CarSelect.CarSelectScreen")
  expect_log("FE::Run: the menus end with 4.*FE::ShowLoadingScreen: the race loads under the loading screen.*FE::RunRace start: racer 0"
             "the car selection did not start the race under the loading screen")
elseif(FLOW STREQUAL "profile")
  set(_saves "${DIR}/root/Documents/Qv Games/Korvane Zelmora 2")
  menu_run(menu_profile.txt)
  expect_screens("Main.MainMenu;Options.OptionsScreen;Main.MainMenu")
  expect_log("TZ2OptionsView: page DriverProfile" "the options did not show the profile page")
  if(NOT EXISTS "${_saves}/Ann.sav")
    file(GLOB _found "${_saves}/*")
    message(FATAL_ERROR "the profile page made no Ann.sav; the save-data folder holds '${_found}':\n${log}")
  endif()
  file(SIZE "${_saves}/Ann.sav" _size)
  if(NOT _size EQUAL 50276)
    message(FATAL_ERROR "Ann.sav holds ${_size} bytes, not a profile's 50276")
  endif()
  # The next start: the last profile comes back before the main menu.
  menu_run(menu_exit.txt)
  expect_screens("Main.MainMenu")
  expect_log("AutoLoadLastProfile: the profile Ann is loaded" "the restarted game did not load the profile Ann")
else()
  message(FATAL_ERROR "no check named '${FLOW}'")
endif()
