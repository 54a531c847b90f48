# Install rules: the library, its headers, a CMake package and a pkg-config
# file. Callers include <LanyardArgs.h>; both the imported target and the
# pkg-config file add <includedir>/LanyardArgs to their include path.

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(LANYARDARGS_INSTALL_CMAKEDIR "${CMAKE_INSTALL_LIBDIR}/cmake/LanyardArgs"
    CACHE STRING "Where the CMake package goes, relative to the prefix")
set(LANYARDARGS_INSTALL_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}/LanyardArgs")

install(TARGETS LanyardArgs
    EXPORT LanyardArgsTargets
    RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}"
    LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}"
    ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}")

install(FILES
        "${PROJECT_SOURCE_DIR}/include/LanyardArgs.h"
        "${PROJECT_BINARY_DIR}/src/include/lanyardargs_export.h"
    DESTINATION "${LANYARDARGS_INSTALL_INCLUDEDIR}")

install(EXPORT LanyardArgsTargets
    NAMESPACE Kestrio::
    FILE LanyardArgsTargets.cmake
    DESTINATION "${LANYARDARGS_INSTALL_CMAKEDIR}")

configure_package_config_file(
    "${CMAKE_CURRENT_LIST_DIR}/LanyardArgsConfig.cmake.in"
    "${PROJECT_BINARY_DIR}/LanyardArgsConfig.cmake"
    INSTALL_DESTINATION "${LANYARDARGS_INSTALL_CMAKEDIR}")
write_basic_package_version_file(
    "${PROJECT_BINARY_DIR}/LanyardArgsConfigVersion.cmake"
    COMPATIBILITY SameMajorVersion)
install(FILES
        "${PROJECT_BINARY_DIR}/LanyardArgsConfig.cmake"
        "${PROJECT_BINARY_DIR}/LanyardArgsConfigVersion.cmake"
    DESTINATION "${LANYARDARGS_INSTALL_CMAKEDIR}")

# pkg-config: every path relative to the .pc file's own folder, so that the
# installed tree can be moved.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
    set(LANYARDARGS_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
    file(RELATIVE_PATH relative_prefix "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")
    string(REGEX REPLACE "/$" "" relative_prefix "${relative_prefix}")
    set(LANYARDARGS_PC_PREFIX "\${pcfiledir}/${relative_prefix}")
endif()
configure_file("${CMAKE_CURRENT_LIST_DIR}/LanyardArgs.pc.in"
    "${PROJECT_BINARY_DIR}/LanyardArgs.pc" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/LanyardArgs.pc"
    DESTINATION "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
