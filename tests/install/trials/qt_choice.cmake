# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# A Qt major that does not exist, and a Qt that is not there, are named.

configure(out fails -S "${SOURCE}" -B "${WORK}/seven" ${quiet} -DLANYARDARGS_QT_MAJOR_VERSION=7)
if(NOT out MATCHES "LANYARDARGS_QT_MAJOR_VERSION is '7': it must be 5")
    message(FATAL_ERROR "a Qt major of 7 is not refused by name:\n${out}")
endif()
foreach(major 5 6)
    configure(out fails -S "${SOURCE}" -B "${WORK}/missing-${major}" ${quiet}
        -DLANYARDARGS_QT_MAJOR_VERSION=${major} -DCMAKE_DISABLE_FIND_PACKAGE_Qt${major}=ON)
    if(NOT out MATCHES "Qt ${major} Core [^\n]*was not found: on Debian, install (qtbase5-dev|qt6-base-dev)")
        message(FATAL_ERROR "a missing Qt ${major} does not name the package to install:\n${out}")
    endif()
endforeach()
