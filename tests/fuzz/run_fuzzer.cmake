# Runs one libFuzzer target for SECONDS over a fresh working corpus plus the seeds in SEEDS;
# fails on any finding (crash, leak, timeout, out of memory). Findings are kept in
# WORK/findings.
#
# Inputs may be as large as the largest seed, so that every part of a whole file is fuzzed,
# but no larger than kMaxLen: beyond it a seed is read only up to that length, and memory per
# input stays small. Small corpora keep room to grow up to kMinLen.
set(kMinLen 262144)
set(kMaxLen 8388608)
file(GLOB seed_files LIST_DIRECTORIES false ${SEEDS}/*)
set(max_len ${kMinLen})
foreach(seed ${seed_files})
  file(SIZE ${seed} size)
  if(size GREATER max_len)
    set(max_len ${size})
  endif()
endforeach()
if(max_len GREATER kMaxLen)
  message(STATUS "the largest seed is ${max_len} bytes; inputs are cut at ${kMaxLen}")
  set(max_len ${kMaxLen})
endif()

file(REMOVE_RECURSE ${WORK}/corpus)
file(MAKE_DIRECTORY ${WORK}/corpus ${WORK}/findings)
execute_process(
  COMMAND ${FUZZER}
    -max_total_time=${SECONDS}
    -max_len=${max_len}
    -rss_limit_mb=2048
    -timeout=10
    -print_final_stats=1
    -artifact_prefix=${WORK}/findings/
    ${WORK}/corpus ${SEEDS}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the fuzzer found a fault (exit ${result}); the input is in ${WORK}/findings")
endif()
