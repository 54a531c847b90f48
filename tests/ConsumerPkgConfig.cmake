# Builds and runs the consumer program with the flags that pkg-config gives
# for an installed tree, after moving that tree elsewhere: the .pc file's
# paths are relative to its own folder.
#
#   cmake -DPKG_CONFIG=<pkg-config> -DPREFIX=<dir> -DLIBDIR=<lib> -DWORK=<dir>
#         -DCXX=<compiler> "-DCXX_FLAGS=<flags>" -DSOURCE=<consumer.cpp>
#         [-DEXTRA_PKG_CONFIG_PATH=<dir>] -P ConsumerPkgConfig.cmake

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(COPY "${PREFIX}/" DESTINATION "${WORK}/moved-prefix")
set(moved "${WORK}/moved-prefix")

set(ENV{PKG_CONFIG_PATH} "${moved}/${LIBDIR}/pkgconfig")
if(EXTRA_PKG_CONFIG_PATH)
    set(ENV{PKG_CONFIG_PATH} "$ENV{PKG_CONFIG_PATH}:${EXTRA_PKG_CONFIG_PATH}")
endif()
execute_process(COMMAND "${PKG_CONFIG}" --cflags --libs LanyardArgs
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "pkg-config --cflags --libs LanyardArgs failed")
endif()
message(STATUS "pkg-config: ${flags}")
string(FIND "${flags}" "-I${moved}/" at)
if(at LESS 0)
    message(FATAL_ERROR "pkg-config's paths do not follow the moved tree")
endif()

separate_arguments(flags UNIX_COMMAND "${flags}")
separate_arguments(cxx_flags UNIX_COMMAND "${CXX_FLAGS}")
execute_process(COMMAND "${CXX}" ${cxx_flags} "${SOURCE}" -o "${WORK}/consumer" ${flags}
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the consumer does not build with pkg-config's flags")
endif()

set(ENV{LD_LIBRARY_PATH} "${moved}/${LIBDIR}")
execute_process(COMMAND "${WORK}/consumer" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the consumer built with pkg-config fails: ${result}")
endif()
