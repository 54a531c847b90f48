# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# Runs a libFuzzer target for a bounded time, from the committed seeds, for
# LANYARDARGS_FUZZ_SECONDS seconds (from the environment; 30 when unset).
# 0 runs each seed once and fuzzes no further: a build that another build's
# fuzzing covers (the OSS-Fuzz one) shows only that its target builds and
# runs. New inputs go to a scratch folder, never into the seeds. Any finding
# (crash, sanitizer report, mismatch, time-out, memory limit) fails.
#
#   cmake -DFUZZER=<exe> -DSEEDS=<dir> -DWORK=<dir> -P RunFuzzer.cmake

set(seconds 30)
if(DEFINED ENV{LANYARDARGS_FUZZ_SECONDS})
    set(seconds "$ENV{LANYARDARGS_FUZZ_SECONDS}")
endif()
if(NOT seconds MATCHES "^(0|[1-9][0-9]*)$")
    message(FATAL_ERROR "LANYARDARGS_FUZZ_SECONDS must be a whole number of seconds, not '${seconds}'")
endif()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
if(seconds EQUAL 0)
    set(budget -runs=0)
else()
    set(budget -max_total_time=${seconds})
endif()
execute_process(
    COMMAND "${FUZZER}" ${budget} -max_len=4096 -timeout=10
        -rss_limit_mb=2048 -print_final_stats=1 "-artifact_prefix=${WORK}/../"
        "${WORK}" "${SEEDS}"
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the fuzzer found a problem (exit ${result}); the input is beside ${WORK}")
endif()
