# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# This build installed into /usr (staged with DESTDIR): the .pc file's
# flags hold no system folder, which would come before the folders of a Qt
# of the user's choice.

set(ENV{DESTDIR} "${WORK}/stage")
run("installing into /usr" "${CMAKE_COMMAND}" --install "${BUILD}" ${this_config} --prefix /usr
    --component Development)
unset(ENV{DESTDIR})
file(GLOB pc_folder "${WORK}/stage/usr/lib*/pkgconfig" "${WORK}/stage/usr/lib*/*/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "${pc_folder}")
execute_process(COMMAND "${PKG_CONFIG}" --cflags --libs ${PACKAGE}
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "pkg-config --cflags --libs ${PACKAGE} failed")
endif()
if(flags MATCHES "(-L/usr/lib[^ ]*|-I/usr/include( |$)|pkgconfig/\\.\\.)")
    message(FATAL_ERROR "the flags of a /usr install hold '${CMAKE_MATCH_1}': ${flags}")
endif()
if(NOT flags MATCHES "-I/usr/include/${PACKAGE} ")
    message(FATAL_ERROR "the flags of a /usr install lack -I/usr/include/${PACKAGE}: ${flags}")
endif()
