# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# Pulled in by FetchContent with OVERRIDE_FIND_PACKAGE (fetchcontent/),
# find_package() still checks the version: 1 is taken and 2 refused, under
# the flavour's name and under the name LanyardArgs (the Qt 6 flavour too).

set(names ${PACKAGE} LanyardArgs)
list(REMOVE_DUPLICATES names)
foreach(name IN LISTS names)
    foreach(check "1;ok" "2;fails")
        list(GET check 0 version)
        list(GET check 1 expect)
        configure(out ${expect} -S "${TESTS}/fetchcontent" -B "${WORK}/${name}-asks-${version}"
            "-DLANYARDARGS_SOURCE_DIR=${SOURCE}" -DFETCH_PACKAGE=${name} -DFETCH_VERSION=${version})
        if(expect STREQUAL "ok" AND NOT out MATCHES "found ${name} version [0-9]")
            message(FATAL_ERROR "find_package(${name} 1) gave no version:\n${out}")
        elseif(expect STREQUAL "fails" AND NOT out MATCHES "version")
            message(FATAL_ERROR "find_package(${name} 2) failed for another reason:\n${out}")
        endif()
    endforeach()
endforeach()
