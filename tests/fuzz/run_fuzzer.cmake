# Runs one libFuzzer target for SECONDS over a fresh working corpus plus the
# seeds; fails on any finding (crash, leak, timeout, out of memory).
# Findings are kept in WORK/findings.
file(REMOVE_RECURSE ${WORK}/corpus)
file(MAKE_DIRECTORY ${WORK}/corpus ${WORK}/findings)
execute_process(
  COMMAND ${FUZZER}
    -max_total_time=${SECONDS}
    -max_len=262144
    -rss_limit_mb=2048
    -timeout=10
    -print_final_stats=1
    -artifact_prefix=${WORK}/findings/
    ${WORK}/corpus ${SEEDS}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the fuzzer found a fault (exit ${result}); the input is in ${WORK}/findings")
endif()
