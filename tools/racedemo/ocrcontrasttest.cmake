# The reading check's contrast on a frame made for it (fixtures/contrast.png, its word table beside
# it): "Back" in grey letters on a grey button, "Race" in dark letters on one, "Lap" in white
# letters in a black outline over a light sky. Grey on grey fails, dark on grey passes, and the
# outlined letters pass only when measured against their outline; a word the table lacks is missing.
# -DBUILD=<build dir> -DWORDS=<tz2_ocrwords> -DFIXTURES=<folder of the frame>
set(frame ${FIXTURES}/contrast.png ${FIXTURES}/contrast.tsv)

function(expect_words style expected)
  execute_process(COMMAND ${BUILD}/run32 ${WORDS} ${style} ${frame} -- ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
  # Only the phrases that fail, one a line, without their figures.
  string(REGEX REPLACE ":[^\n]*" "" failed "${out}")
  string(REGEX REPLACE "\n$" "" failed "${failed}")
  string(REPLACE "\n" ";" failed "${failed}")
  if(NOT "${failed}" STREQUAL "${expected}")
    message(FATAL_ERROR "tz2_ocrwords ${style} -- ${ARGN}: expected to fail on '${expected}', got ${rc}:\n${out}${err}")
  endif()
  if(expected STREQUAL "" AND NOT rc EQUAL 0 OR NOT expected STREQUAL "" AND NOT rc EQUAL 1)
    message(FATAL_ERROR "tz2_ocrwords ${style} -- ${ARGN}: ended with ${rc}:\n${out}${err}")
  endif()
endfunction()

expect_words("" "Back;Lap;Gone" Back Race Lap Gone)
expect_words("" "" Race)
expect_words(--outlined "Back" Back Race Lap)
expect_words(--outlined "" Lap)
