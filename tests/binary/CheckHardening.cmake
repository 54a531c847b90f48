# Checks the hardening of a built ELF shared library from its program
# headers and dynamic section.
#
#   cmake -DREADELF=<readelf> -DLIBRARY=<file> -P CheckHardening.cmake

execute_process(COMMAND "${READELF}" -W -l -d --dyn-syms "${LIBRARY}"
    OUTPUT_VARIABLE elf RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "readelf ${LIBRARY} failed")
endif()

set(problems)
if(NOT elf MATCHES "\n +GNU_RELRO ")
    list(APPEND problems "no GNU_RELRO segment: relocations stay writable (-z relro)")
endif()
if(NOT elf MATCHES "\\((FLAGS|FLAGS_1)\\)[^\n]*[ ]NOW" AND NOT elf MATCHES "\\(BIND_NOW\\)")
    list(APPEND problems "no BIND_NOW: lazy binding keeps the GOT writable (-z now)")
endif()
if(NOT elf MATCHES "\n +GNU_STACK [^\n]* RW  ")
    list(APPEND problems "no GNU_STACK segment without E: the stack would be executable (-z noexecstack)")
endif()
if(elf MATCHES "\\(TEXTREL\\)" OR elf MATCHES "\\(FLAGS\\)[^\n]*TEXTREL")
    list(APPEND problems "text relocations")
endif()
if(NOT elf MATCHES "__stack_chk_fail")
    list(APPEND problems "no stack protector (-fstack-protector-strong)")
endif()

if(problems)
    string(REPLACE ";" "\n  " problems "${problems}")
    message(FATAL_ERROR "${LIBRARY} is not hardened:\n  ${problems}")
endif()
message(STATUS "${LIBRARY}: RELRO, BIND_NOW, non-executable stack, no TEXTREL, stack protector")
