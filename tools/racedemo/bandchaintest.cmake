# The bandwidth probe end to end: raw ICMP and UDP sockets on a chain of network namespaces
# (bandchain.sh) with a router inside the player's /16 and one beyond it; the game's test
# program runs the probe's chain test there. Nothing leaves the namespaces.
# -DBUILD=<build dir> -DTESTS=<game_test> -DDIR=<scratch folder>
# Without user and network namespaces (some containers forbid them) the test is skipped.
include(${CMAKE_CURRENT_LIST_DIR}/netpair.cmake)
net_namespace_or_skip(band_chain)
file(REMOVE_RECURSE ${DIR})
file(MAKE_DIRECTORY ${DIR})
execute_process(COMMAND unshare -rn ${CMAKE_CURRENT_LIST_DIR}/bandchain.sh ${BUILD}/run32 ${TESTS} ${DIR}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(rc EQUAL 77)
  message("${out}")
  return()
endif()
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the probe failed on the chain: ${rc}\n${out}")
endif()
string(FIND "${out}" "[  PASSED  ] 1 test" passed)
string(FIND "${out}" "[  SKIPPED" skipped)
if(passed EQUAL -1 OR NOT skipped EQUAL -1)
  message(FATAL_ERROR "the chain test did not run:\n${out}")
endif()
