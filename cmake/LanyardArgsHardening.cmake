# lanyardargs_harden(<target>)
#
# Hardening of the shipped library on ELF platforms with GCC or Clang: stack
# protector, _FORTIFY_SOURCE=2 in optimised builds (it needs optimisation),
# read-only relocations with immediate binding, a non-executable stack, and
# a link error instead of text relocations.
function(lanyardargs_harden target)
    if(NOT CMAKE_EXECUTABLE_FORMAT STREQUAL "ELF"
            OR NOT CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang)$")
        return()
    endif()
    set(optimised "$<OR:$<CONFIG:Release>,$<CONFIG:RelWithDebInfo>,$<CONFIG:MinSizeRel>>")
    target_compile_options(${target} PRIVATE
        -fstack-protector-strong
        # -U first: a toolchain may define its own level already.
        "$<${optimised}:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
    target_link_options(${target} PRIVATE
        "LINKER:-z,relro,-z,now"
        "LINKER:-z,noexecstack"
        "LINKER:-z,text")
endfunction()
