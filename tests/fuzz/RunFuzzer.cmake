# Runs a libFuzzer target for a bounded time, from the committed seeds.
# New inputs go to a scratch folder, never into the seeds. Any finding
# (crash, sanitizer report, mismatch, time-out, memory limit) fails.
#
#   cmake -DFUZZER=<exe> -DSEEDS=<dir> -DWORK=<dir> -DSECONDS=<n> -P RunFuzzer.cmake

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(
    COMMAND "${FUZZER}" -max_total_time=${SECONDS} -max_len=4096 -timeout=10
        -rss_limit_mb=2048 -print_final_stats=1 "-artifact_prefix=${WORK}/../"
        "${WORK}" "${SEEDS}"
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the fuzzer found a problem (exit ${result}); the input is beside ${WORK}")
endif()
