# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# Absolute CMAKE_INSTALL_LIBDIR and CMAKE_INSTALL_INCLUDEDIR: the install
# tests stage the tree in the build tree and write nothing to those
# folders, and the .pc file names them as they are.

set(prefix "${WORK}/prefix")
configure(out ok -S "${SOURCE}" -B "${WORK}/build" -DLANYARDARGS_BUILD_TESTS=ON -DLANYARDARGS_INSTALL=ON
    "-DCMAKE_INSTALL_PREFIX=${prefix}" "-DCMAKE_INSTALL_LIBDIR=${prefix}/lib64"
    "-DCMAKE_INSTALL_INCLUDEDIR=${prefix}/inc")
run("building the library" "${CMAKE_COMMAND}" --build "${WORK}/build" --target LanyardArgs)
run("the install tests" "${CMAKE_CTEST_COMMAND}" --test-dir "${WORK}/build" -R "^install" --output-on-failure)
if(EXISTS "${prefix}")
    file(GLOB_RECURSE outside RELATIVE "${prefix}" "${prefix}/*")
    message(FATAL_ERROR "the tests installed into ${prefix}: ${outside}")
endif()
set(ENV{PKG_CONFIG_PATH} "${WORK}/build/tests/install/install-prefix${prefix}/lib64/pkgconfig")
foreach(pair "libdir=${prefix}/lib64" "includedir=${prefix}/inc")
    string(REGEX MATCH "^[a-z]+" variable "${pair}")
    string(LENGTH "${variable}=" skip)
    string(SUBSTRING "${pair}" ${skip} -1 expected)
    execute_process(COMMAND "${PKG_CONFIG}" --variable=${variable} ${PACKAGE}
        OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT value STREQUAL expected)
        message(FATAL_ERROR "the .pc file's ${variable} is '${value}', not '${expected}'")
    endif()
endforeach()
