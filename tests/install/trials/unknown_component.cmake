# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# find_package(<package> COMPONENTS Bogus) is refused, naming Bogus: the
# package has no components.

configure(out fails -S "${TESTS}/consumer" -B "${WORK}" -DCONSUMER_COMPONENTS=Bogus)
if(NOT out MATCHES "unknown: Bogus")
    message(FATAL_ERROR "the unknown component is not named:\n${out}")
endif()
