# Two processes on one machine: a dedicated server (`tz2 -server -dedicated`) and a client that
# joins it (`tz2 -join 127.0.0.1`), each with its own root, in a network namespace of their own.
# Checks the join conversation in both network logs: the server takes the stream and the
# client's datagram road, the client answers its connection control, and the join ends in
# "joined server" without the launcher's failure record.
# -DBUILD=<build dir> -DGAME=<tz2> -DDIR=<scratch folder>
# Without user and network namespaces (some containers forbid them) the test is skipped.
include(${CMAKE_CURRENT_LIST_DIR}/netpair.cmake)
net_pair_prepare(net_join)
execute_process(COMMAND unshare -rn sh -c "ip link set lo up && exec \"$0\" \"$@\""
                        ${CMAKE_CURRENT_LIST_DIR}/netjoin.sh ${BUILD}/run32 ${GAME} ${BUILD}/datakit-run ${DIR}/data ${DIR}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the two games did not run: ${rc}\n${out}")
endif()
set(logs "Documents/Qv Games/Korvane Zelmora 2/netlog.txt")
file(READ "${DIR}/server/${logs}" server)
file(READ "${DIR}/client/${logs}" client)
foreach(line "new connection, 127.0.0.1" "MSG_CLIENT_ADDCONNECTION on UDP, 127.0.0.1:")
  string(FIND "${server}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the server's log lacks \"${line}\":\n${server}")
  endif()
endforeach()
foreach(line "launcher record D9000106" "ProcessIncomingMessage: opcode = MSG_SERVER_CONNECTIONCONTROL"
             "UDP Connect() success, port 0 to 127.0.0.1:8512")
  string(FIND "${client}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the client's log lacks \"${line}\":\n${client}")
  endif()
endforeach()
string(FIND "${client}" "joined server" joined)
string(FIND "${client}" "launcher record D900010C" failed)
if(joined EQUAL -1 OR NOT failed EQUAL -1)
  message(FATAL_ERROR "the client did not join the server:\n${client}")
endif()
