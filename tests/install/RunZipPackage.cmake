# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# The Windows ZIP as a user gets it: cpack packs the build, the ZIP holds
# one folder with exactly the installed files, its .pc file and CMake
# package name no folder of this machine, and the consumer, configured
# against the unpacked folder (in a path with a space) and the Qt as the
# README says, builds and runs.
#
#   cmake -DBUILD=<build dir> -DCONFIG=<config> -DWORK=<dir> -DPACKAGE_FILE_NAME=<name>
#         -DFILES=<path;...> -DCONSUMER=<tests/install/consumer> -DSETTINGS=<initial cache>
#         -DGENERATOR=<name> -DQT_PREFIX=<path;...> -DPACKAGE=<LanyardArgs|LanyardArgsQt6>
#         -DEMULATOR=<wine...> -DUNPACKED=<dir> -P RunZipPackage.cmake
#
# FILES are relative to the package's folder; <config> stands for the
# configuration's name as the CMake package files carry it. UNPACKED is
# where the ZIP is unpacked: the test's DLL path holds its bin/.

cmake_policy(VERSION 3.22)

# run(<what> <command>...): runs it, and fails when it fails.
function(run what)
    execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${what} failed (${result}): ${ARGN}\n${out}${err}")
    endif()
endfunction()

file(REMOVE_RECURSE "${WORK}" "${UNPACKED}")
file(MAKE_DIRECTORY "${UNPACKED}")

run("cpack" "${CMAKE_CPACK_COMMAND}" -G ZIP -C "${CONFIG}" --config "${BUILD}/CPackConfig.cmake"
    -B "${WORK}/package")
set(zip "${WORK}/package/${PACKAGE_FILE_NAME}.zip")
if(NOT EXISTS "${zip}")
    file(GLOB made "${WORK}/package/*")
    message(FATAL_ERROR "cpack made no ${zip}; it made: ${made}")
endif()
run("unpacking ${zip}" "${CMAKE_COMMAND}" -E chdir "${UNPACKED}" "${CMAKE_COMMAND}" -E tar xf "${zip}")

# One folder, named as the ZIP, with exactly the installed files.
file(GLOB top RELATIVE "${UNPACKED}" "${UNPACKED}/*")
if(NOT top STREQUAL PACKAGE_FILE_NAME)
    message(FATAL_ERROR "the ZIP should hold the one folder ${PACKAGE_FILE_NAME}, not: ${top}")
endif()
set(root "${UNPACKED}/${PACKAGE_FILE_NAME}")
string(TOLOWER "${CONFIG}" config)
string(REPLACE "<config>" "${config}" expected "${FILES}")
file(GLOB_RECURSE found LIST_DIRECTORIES false RELATIVE "${root}" "${root}/*")
list(SORT found)
list(SORT expected)
if(NOT found STREQUAL expected)
    set(extra ${found})
    list(REMOVE_ITEM extra ${expected})
    set(missing ${expected})
    list(REMOVE_ITEM missing ${found})
    message(FATAL_ERROR "the ZIP's files differ from the install's:\n  not expected: ${extra}\n  missing: ${missing}")
endif()

# Nothing in the text files points back at this machine's folders.
foreach(file IN LISTS found)
    if(file MATCHES "[.](pc|cmake|h)$")
        file(READ "${root}/${file}" text)
        foreach(folder "${BUILD}" "${WORK}" "${CMAKE_CURRENT_LIST_DIR}")
            string(FIND "${text}" "${folder}" at)
            if(NOT at EQUAL -1)
                message(FATAL_ERROR "${file} in the ZIP names ${folder}")
            endif()
        endforeach()
    endif()
endforeach()
file(STRINGS "${root}/lib/pkgconfig/${PACKAGE}.pc" prefix_line REGEX "^prefix=")
if(NOT prefix_line STREQUAL "prefix=\${pcfiledir}/../..")
    message(FATAL_ERROR "the ZIP's .pc file does not find its prefix from its own folder: ${prefix_line}")
endif()

# A MinGW project finds the package through CMAKE_PREFIX_PATH: the unpacked
# folder and the Qt.
# (execute_process itself: the prefix list must stay one argument.)
set(consumer "${WORK}/consumer")
execute_process(COMMAND "${CMAKE_COMMAND}" -G "${GENERATOR}"
        "-DCMAKE_PREFIX_PATH=${root};${QT_PREFIX}" "-DCONSUMER_EXPECTED_PREFIX=${root}"
        -DCONSUMER_MODE=find_package -C "${SETTINGS}" -S "${CONSUMER}" -B "${consumer}"
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "configuring the consumer against the ZIP failed (${result}):\n${out}${err}")
endif()
run("building the consumer" "${CMAKE_COMMAND}" --build "${consumer}" --config "${CONFIG}")
run("running the consumer" ${EMULATOR} "${consumer}/bin/consumer.exe")
message(STATUS "${PACKAGE_FILE_NAME}.zip: the installed files; the consumer builds against it and runs")
