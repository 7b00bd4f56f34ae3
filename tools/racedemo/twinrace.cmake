# Two games started at the same moment with one input script, each with a copy of the demo data and
# a root of its own whose settings name that copy (the game writes converted art beside its data,
# and two games on one folder would race each other there), headless on virtual time: however the
# machine shares itself between them, they leave byte-identical logs, audit lines (the platform
# clock's reading at the race's end included) and frames, but for the name of each one's folder.
# -DBUILD=<build dir> -DGAME=<tz2> -DDIR=<scratch folder> -DSTEPS=<steps> -DSCRIPT=<input script>
include(${CMAKE_CURRENT_LIST_DIR}/demorun.cmake)
demo_race_setup(${STEPS})
set(ENV{TZ2_FRAME_DUMP_EVERY} 60)
set(ENV{TZ2_INPUT_SCRIPT} ${SCRIPT})
foreach(twin a b)
  file(MAKE_DIRECTORY ${DIR}/${twin}/frames)
  file(COPY ${DIR}/data DESTINATION ${DIR}/${twin})
  file(COPY ${DIR}/root/ DESTINATION ${DIR}/${twin}/root)
  file(READ ${DIR}/root/registry.ini installed)
  string(REPLACE "\\\\data\"" "\\\\${twin}\\\\data\"" settings "${installed}")
  if(settings STREQUAL installed)
    message(FATAL_ERROR "the installed settings name no data folder:\n${installed}")
  endif()
  file(WRITE ${DIR}/${twin}/root/registry.ini "${settings}")
endforeach()

# Both start before either is waited for; each one's output goes to its own file.
set(race "${_emu} \"${GAME}\" -nofrontend -mode 1 -type 0 -track 0 -laps 1 -aicars 3 -aicops 0 -checkpoints 0")
set(twin_run "cd \"$1/data\" && TZ2_ROOT=\"$1/root\" TZ2_FRAME_DUMP=\"$1/frames\" exec ${race} >\"$1/out.txt\" 2>&1")
execute_process(COMMAND sh -c "run() { (${twin_run}) }
run '${DIR}/a' & a=$!
run '${DIR}/b' & b=$!
wait $a; ra=$?; wait $b; rb=$?
echo \"$ra $rb\"" OUTPUT_VARIABLE codes OUTPUT_STRIP_TRAILING_WHITESPACE)
foreach(twin a b)
  if(NOT codes MATCHES "^0 0$")
    file(READ ${DIR}/${twin}/out.txt out)
    message(FATAL_ERROR "the twin runs ended with ${codes}; run ${twin}:\n${out}")
  endif()
  file(GLOB frames ${DIR}/${twin}/frames/*.png)
  list(LENGTH frames count)
  if(count LESS 5)
    message(FATAL_ERROR "run ${twin} left ${count} frames")
  endif()
  set(sums "")
  foreach(f IN LISTS frames)
    file(MD5 ${f} sum)
    get_filename_component(n ${f} NAME)
    string(APPEND sums "${n} ${sum}\n")
  endforeach()
  file(WRITE ${DIR}/${twin}/frames.txt "${sums}")
  file(COPY ${DIR}/${twin}/root/c/stdout.txt ${DIR}/${twin}/root/c/audits.txt DESTINATION ${DIR}/${twin}/kept)
  file(COPY ${DIR}/${twin}/frames.txt DESTINATION ${DIR}/${twin}/kept)
endforeach()
file(READ ${DIR}/a/kept/audits.txt audits)
if(NOT audits MATCHES "[^\n]")
  message(FATAL_ERROR "run a wrote no audit lines")
endif()
# The one difference the set-up makes: the log names each run's own data folder.
get_filename_component(folder ${DIR} NAME)
foreach(f stdout.txt audits.txt frames.txt)
  file(READ ${DIR}/a/kept/${f} a)
  file(READ ${DIR}/b/kept/${f} b)
  string(REPLACE "\\${folder}\\a\\data" "\\${folder}\\b\\data" a "${a}")
  if(NOT a STREQUAL b)
    message(FATAL_ERROR "two runs started at once with one input script differ in ${f}:\n${a}\n${b}")
  endif()
endforeach()
