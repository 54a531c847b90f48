# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# lanyardargs_set_warnings(<target>...)
#
# The warning level of this project's own code. Qt's headers come in through
# its imported targets as system headers, so they stay quiet.
function(lanyardargs_set_warnings)
    foreach(target IN LISTS ARGN)
        if(MSVC)
            # /utf-8: the sources are UTF-8, whatever the system's code page.
            target_compile_options(${target} PRIVATE /W4 /utf-8 $<$<BOOL:${LANYARDARGS_WARNINGS_AS_ERRORS}>:/WX>)
        else()
            target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic
                $<$<BOOL:${LANYARDARGS_WARNINGS_AS_ERRORS}>:-Werror>)
        endif()
    endforeach()
endfunction()
