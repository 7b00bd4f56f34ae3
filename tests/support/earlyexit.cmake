# The test binaries' guard against an early end: each way out of earlyexit_test before its last
# test must fail the run and name the test it was in; death tests still pass; only a failing
# test's output is shown.
#   cmake -DRUN32=... -DBINARY=... -P earlyexit.cmake
function(run filter out_rc out_text)
  execute_process(COMMAND ${RUN32} ${BINARY} --gtest_brief=1 --gtest_filter=${filter}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${out_rc} ${rc} PARENT_SCOPE)
  set(${out_text} "${out}${err}" PARENT_SCOPE)
endfunction()

set(failures "")
# A test that ends the run, then one that would pass: the run must fail in the first.
foreach(way ByExitProcess ByUnderscoreExit ByExit ByAbort BySignal ByKill)
  run("EarlyExit.${way}:DeathTestsStillWork.AndTheRunEndsWell" rc text)
  if(rc EQUAL 0 OR NOT text MATCHES "test run ended early, in EarlyExit\\.${way}:")
    string(APPEND failures "EarlyExit.${way}: exit ${rc}\n${text}\n")
  endif()
endforeach()
run("EarlyExit.AfterItsLastTest" rc text)
if(rc EQUAL 0 OR NOT text MATCHES "test run failed after its last test: signal")
  string(APPEND failures "EarlyExit.AfterItsLastTest: exit ${rc}\n${text}\n")
endif()
run("Output.*" rc text)
if(rc EQUAL 0 OR NOT text MATCHES "words of a failing test" OR text MATCHES "words of a passing test")
  string(APPEND failures "Output: exit ${rc}\n${text}\n")
endif()
run("DeathTestsStillWork.*" rc text)
if(NOT rc EQUAL 0)
  string(APPEND failures "DeathTestsStillWork: exit ${rc}\n${text}\n")
endif()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
