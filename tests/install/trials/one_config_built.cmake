# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# A Ninja Multi-Config tree with only Debug built: the tests of that
# configuration that install the build (and trial_system_prefix) install
# Debug, the one there is.

set(build "${WORK}/build")
execute_process(COMMAND "${CMAKE_COMMAND}" -G "Ninja Multi-Config" -C "${SETTINGS}" -S "${SOURCE}" -B "${build}"
        -DLANYARDARGS_BUILD_TESTS=ON -DLANYARDARGS_BUILD_EXAMPLES=OFF
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "configuring with Ninja Multi-Config failed:\n${out}${err}")
endif()
run("building Debug alone" "${CMAKE_COMMAND}" --build "${build}" --config Debug --target LanyardArgs)
run("the Debug tests that install the build" "${CMAKE_CTEST_COMMAND}" --test-dir "${build}" -C Debug
    -R "^(install_clean|install|trial_system_prefix)$" --output-on-failure --no-tests=error)
