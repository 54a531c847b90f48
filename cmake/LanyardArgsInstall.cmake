# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# Install rules, in two components:
#   Runtime      what a program needs to run: the library file (and its
#                SONAME link), or the DLL on Windows;
#   Development  what a build needs: the development link or the import
#                library, the headers, the CMake package, the pkg-config file.
# A plain `cmake --install` installs both.

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# Empty: <libdir>/cmake/<name>, derived anew on every configure, so that it
# follows the prefix and LIBDIR.
set(LANYARDARGS_INSTALL_CMAKEDIR "" CACHE STRING
    "Where the CMake package goes, relative to the prefix (empty: <libdir>/cmake/${LANYARDARGS_NAME})")
set(lanyardargs_cmakedir "${LANYARDARGS_INSTALL_CMAKEDIR}")
if(NOT lanyardargs_cmakedir)
    set(lanyardargs_cmakedir "${CMAKE_INSTALL_LIBDIR}/cmake/${LANYARDARGS_NAME}")
endif()

install(TARGETS LanyardArgs
    EXPORT ${LANYARDARGS_NAME}Targets
    RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT Runtime
    LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}" COMPONENT Runtime NAMELINK_COMPONENT Development
    ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}" COMPONENT Development)

# In a folder of the flavour's own: LanyardArgs/ or LanyardArgsQt6/.
install(FILES
        "${PROJECT_SOURCE_DIR}/include/LanyardArgs.h"
        "${PROJECT_BINARY_DIR}/src/include/lanyardargs_export.h"
        "${PROJECT_BINARY_DIR}/src/include/lanyardargs_version.h"
    DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/${LANYARDARGS_NAME}"
    COMPONENT Development)

install(EXPORT ${LANYARDARGS_NAME}Targets
    NAMESPACE Kestrio::
    FILE ${LANYARDARGS_NAME}Targets.cmake
    DESTINATION "${lanyardargs_cmakedir}"
    COMPONENT Development)

# The package's check that a project does not mix the two flavours names
# the other one: lanyardargs_other_qt and lanyardargs_other_name come from
# LanyardArgsQt.cmake.
configure_package_config_file(
    "${CMAKE_CURRENT_LIST_DIR}/LanyardArgsConfig.cmake.in"
    "${PROJECT_BINARY_DIR}/${LANYARDARGS_NAME}Config.cmake"
    INSTALL_DESTINATION "${lanyardargs_cmakedir}")
write_basic_package_version_file(
    "${PROJECT_BINARY_DIR}/${LANYARDARGS_NAME}ConfigVersion.cmake"
    COMPATIBILITY SameMajorVersion)
install(FILES
        "${PROJECT_BINARY_DIR}/${LANYARDARGS_NAME}Config.cmake"
        "${PROJECT_BINARY_DIR}/${LANYARDARGS_NAME}ConfigVersion.cmake"
        "${CMAKE_CURRENT_LIST_DIR}/LanyardArgsQtUsers.cmake"
    DESTINATION "${lanyardargs_cmakedir}"
    COMPONENT Development)

# pkg-config. The prefix line is decided when installing, by the prefix the
# tree goes to (cmake --install --prefix can change it). In /usr (or /) it
# is written out, as the system's own .pc files do: pkg-config leaves the
# system's folders out of the flags only where they stand there literally,
# and a -L/usr/lib/<arch> of ours would come before, and win over, the
# folder of a Qt the user chose. Elsewhere the paths are relative to the .pc
# file's own folder, so that the installed tree can be moved. An absolute
# LIBDIR or INCLUDEDIR is written as it is; with an absolute LIBDIR the .pc
# file can't find the prefix from its own place, so the prefix is written
# out too and the tree no longer moves.
set(relative_prefix "")
set(pc_destination "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
    set(pc_destination_code "${pc_destination}")
else()
    file(RELATIVE_PATH relative_prefix "/prefix/${pc_destination}" "/prefix")
    string(REGEX REPLACE "/$" "" relative_prefix "${relative_prefix}")
    set(relative_prefix "\${pcfiledir}/${relative_prefix}")
    set(pc_destination_code "\${CMAKE_INSTALL_PREFIX}/${pc_destination}")
endif()
foreach(dir LIBDIR INCLUDEDIR)
    if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
        set(LANYARDARGS_PC_${dir} "${CMAKE_INSTALL_${dir}}")
    else()
        set(LANYARDARGS_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
    endif()
endforeach()
# Qt 5 is built with reduced relocations and refuses code that is not built
# with -fPIC (-fPIE is not enough), and Qt5Core.pc does not say so; Qt 6
# accepts position-independent executables as they are. Windows has no such
# rule.
set(LANYARDARGS_PC_PIC_FLAG "")
if(LANYARDARGS_QT_MAJOR_VERSION STREQUAL "5" AND NOT WIN32)
    set(LANYARDARGS_PC_PIC_FLAG " -fPIC")
endif()
set(LANYARDARGS_PC_PREFIX "@LANYARDARGS_PC_PREFIX@") # filled in when installing
set(pc_template "${PROJECT_BINARY_DIR}/${LANYARDARGS_NAME}.pc.in")
configure_file("${CMAKE_CURRENT_LIST_DIR}/LanyardArgs.pc.in" "${pc_template}" @ONLY)
# Each destination gets a .pc file of its own in the build tree: installs of
# one build tree into different places may run at once (the tests do), and
# a shared file could be rewritten between writing and copying it.
install(CODE "
    set(LANYARDARGS_PC_PREFIX [==[${relative_prefix}]==])
    if(NOT LANYARDARGS_PC_PREFIX OR CMAKE_INSTALL_PREFIX MATCHES [==[^/(usr/?)?$]==])
        set(LANYARDARGS_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
    endif()
    string(SHA1 lanyardargs_pc_key \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
    set(lanyardargs_pc_folder [==[${PROJECT_BINARY_DIR}/pkgconfig/]==])
    string(APPEND lanyardargs_pc_folder \${lanyardargs_pc_key})
    configure_file([==[${pc_template}]==] \"\${lanyardargs_pc_folder}/${LANYARDARGS_NAME}.pc\" @ONLY)
    file(INSTALL DESTINATION \"${pc_destination_code}\" TYPE FILE FILES
        \"\${lanyardargs_pc_folder}/${LANYARDARGS_NAME}.pc\")
    " COMPONENT Development)

# Windows: the licence goes with the library, and the whole tree is packed
# into a ZIP for users without a package manager (cpack in the build tree):
# <name>-<version>-windows-<x86|x64>-mingw.zip, one folder of that name
# holding bin/, lib/, include/ and share/.
if(WIN32)
    install(FILES "${PROJECT_SOURCE_DIR}/LICENSES/MIT.txt"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/${LANYARDARGS_NAME}"
        RENAME LICENSE.txt
        COMPONENT Development)
    if(PROJECT_IS_TOP_LEVEL)
        set(lanyardargs_windows_arch x86)
        if(CMAKE_SIZEOF_VOID_P EQUAL 8)
            set(lanyardargs_windows_arch x64)
        endif()
        set(lanyardargs_toolchain msvc)
        if(MINGW)
            set(lanyardargs_toolchain mingw)
        endif()
        set(CPACK_GENERATOR ZIP)
        set(CPACK_PACKAGE_NAME "${LANYARDARGS_NAME}")
        set(CPACK_PACKAGE_VENDOR "The LanyardArgs authors")
        set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
        set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
        set(CPACK_SYSTEM_NAME "windows-${lanyardargs_windows_arch}-${lanyardargs_toolchain}")
        # CPack's own module changes CPACK_PACKAGE_FILE_NAME for the source
        # package; the tests read the name from LANYARDARGS_PACKAGE_FILE_NAME.
        set(LANYARDARGS_PACKAGE_FILE_NAME "${LANYARDARGS_NAME}-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME}")
        set(CPACK_PACKAGE_FILE_NAME "${LANYARDARGS_PACKAGE_FILE_NAME}")
        set(CPACK_PACKAGE_DIRECTORY "${PROJECT_BINARY_DIR}/package")
        set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSES/MIT.txt")
        include(CPack)
    endif()
endif()
