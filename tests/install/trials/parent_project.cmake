# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# The project as a subproject of a parent (parent/), tests on, keeps to its own
# names. Static libraries asked for: LanyardArgs says it stays shared. A
# test that builds part of the tree builds it in the parent's build tree.

configure(out ok -S "${TESTS}/parent" -B "${WORK}" -DLANYARDARGS_BUILD_TESTS=ON -DBUILD_SHARED_LIBS=OFF)
if(NOT out MATCHES "LanyardArgs: built as a shared library all the same")
    message(FATAL_ERROR "BUILD_SHARED_LIBS=OFF goes unsaid:\n${out}")
endif()
run("old_string_abi_refused in the parent" "${CMAKE_CTEST_COMMAND}" --test-dir "${WORK}/LanyardArgs"
    -R "^old_string_abi_refused$" --output-on-failure --no-tests=error)
