# Replays a fuzzer's saved crashers, writes its seed corpus and fuzzes it for a
# short, bounded time. Used by CTest; scripts/fuzz runs the same targets longer.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/corpus)

set(crashers ${SOURCE_DIR}/tests/fuzz/crashers/${NAME})
if(EXISTS ${crashers})
  file(GLOB cases ${crashers}/*)
  if(cases)
    execute_process(COMMAND ${FUZZER} ${cases} RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "${NAME}: a saved crasher fails again")
    endif()
  endif()
endif()

# The target writes its own seeds when asked (VUZAZO_WRITE_SEEDS).
execute_process(COMMAND ${CMAKE_COMMAND} -E env VUZAZO_WRITE_SEEDS=${WORK_DIR}/corpus ${FUZZER} -runs=0
  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
execute_process(COMMAND ${FUZZER} -max_total_time=10 -timeout=10 -max_len=70000 ${WORK_DIR}/corpus
  RESULT_VARIABLE rc ERROR_VARIABLE log)
string(REGEX MATCH "Done [0-9]+ runs in [0-9]+ second" done "${log}")
message(STATUS "${NAME}: ${done}")
if(NOT rc EQUAL 0)
  message("${log}")
  message(FATAL_ERROR "${NAME}: the fuzzer found a failure")
endif()
