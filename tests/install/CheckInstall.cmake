# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# Checks the installed tree: exactly the expected files, a component
# install of Runtime or Development gives exactly its share, and on ELF the
# library's links are links and it carries its SONAME and no RPATH.
#
#   cmake -DBUILD=<build dir> -DPREFIX=<full install> -DCONFIG=<config>
#         -DSTAGED=ON|OFF -DRUNTIME=<path;...> -DDEVELOPMENT=<path;...>
#         [-DREADELF=<readelf> -DLIBRARY=<real file> -DSONAME=<name>]
#         -P CheckInstall.cmake
#
# Paths are relative to the prefix; <config> in a path stands for the
# configuration's name as the CMake package files carry it. STAGED: the
# trees were installed with DESTDIR=<prefix> (for absolute install folders),
# and so are the components'.

if(CONFIG)
    string(TOLOWER "${CONFIG}" config)
else()
    set(config noconfig)
endif()
string(REPLACE "<config>" "${config}" RUNTIME "${RUNTIME}")
string(REPLACE "<config>" "${config}" DEVELOPMENT "${DEVELOPMENT}")

function(check_files prefix expected what)
    file(GLOB_RECURSE found LIST_DIRECTORIES false RELATIVE "${prefix}" "${prefix}/*")
    list(SORT found)
    list(SORT expected)
    if(NOT found STREQUAL expected)
        set(extra ${found})
        set(missing ${expected})
        if(expected)
            list(REMOVE_ITEM extra ${expected})
        endif()
        if(found)
            list(REMOVE_ITEM missing ${found})
        endif()
        message(FATAL_ERROR "${what} in ${prefix}:\n  not expected: ${extra}\n  missing: ${missing}")
    endif()
endfunction()

check_files("${PREFIX}" "${RUNTIME};${DEVELOPMENT}" "the full install")
foreach(component Runtime Development)
    set(prefix "${PREFIX}-${component}")
    file(REMOVE_RECURSE "${prefix}")
    set(where --prefix "${prefix}")
    if(STAGED)
        set(ENV{DESTDIR} "${prefix}")
        set(where)
    endif()
    execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" ${where}
            --config "${CONFIG}" --component ${component}
        OUTPUT_QUIET RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "cmake --install --component ${component} failed")
    endif()
    string(TOUPPER "${component}" upper)
    check_files("${prefix}" "${${upper}}" "the ${component} component")
endforeach()

if(READELF)
    get_filename_component(lib "${PREFIX}/${LIBRARY}" DIRECTORY)
    file(REAL_PATH "${PREFIX}/${LIBRARY}" real)
    foreach(path IN LISTS RUNTIME DEVELOPMENT)
        get_filename_component(name "${path}" NAME)
        if(name MATCHES "^lib.*\\.so[.0-9]*$" AND NOT path STREQUAL LIBRARY)
            file(REAL_PATH "${PREFIX}/${path}" target)
            if(NOT IS_SYMLINK "${PREFIX}/${path}" OR NOT target STREQUAL real)
                message(FATAL_ERROR "${PREFIX}/${path} is not a link to ${real}")
            endif()
        endif()
    endforeach()
    execute_process(COMMAND "${READELF}" -d "${real}" OUTPUT_VARIABLE dynamic RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "readelf failed")
    endif()
    if(dynamic MATCHES "\\((RPATH|RUNPATH)\\)[^\n]*")
        message(FATAL_ERROR "the installed library carries ${CMAKE_MATCH_0}")
    endif()
    string(REPLACE "." "\\." soname_regex "${SONAME}")
    if(NOT dynamic MATCHES "Library soname: \\[${soname_regex}\\]")
        message(FATAL_ERROR "the installed library's SONAME is not ${SONAME}")
    endif()
endif()
message(STATUS "the installed tree in ${PREFIX} and its components are complete")
