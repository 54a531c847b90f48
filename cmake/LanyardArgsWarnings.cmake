# lanyardargs_set_warnings(<target>...)
#
# The warning level of this project's own code. Qt's headers come in through
# its imported targets as system headers, so they stay quiet.
function(lanyardargs_set_warnings)
    foreach(target IN LISTS ARGN)
        if(MSVC)
            target_compile_options(${target} PRIVATE /W4 $<$<BOOL:${LANYARDARGS_WARNINGS_AS_ERRORS}>:/WX>)
        else()
            target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic
                $<$<BOOL:${LANYARDARGS_WARNINGS_AS_ERRORS}>:-Werror>)
        endif()
    endforeach()
endfunction()
