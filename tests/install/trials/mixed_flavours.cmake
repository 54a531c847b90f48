# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# A project that uses the other Qt (OTHER_QT) is refused by the package,
# which names the Qt it was built for, also when it finds that Qt only
# after the package and links it by its own name or the versionless one
# (Qt::Core); skipped where that Qt is missing.

configure(out fails -S "${TESTS}/consumer" -B "${WORK}" -DCONSUMER_FIRST_QT=${OTHER_QT})
if(out MATCHES "Could not find a package configuration file provided by \"Qt${OTHER_QT}\"")
    set(skipped "Qt ${OTHER_QT} is not installed")
    return()
endif()
if(NOT out MATCHES "${PACKAGE} is built for Qt [56], but this project uses Qt ${OTHER_QT}")
    message(FATAL_ERROR "the package does not refuse a Qt ${OTHER_QT} project:\n${out}")
endif()
# The other Qt found after the package, and linked into the same
# program, by its own name or by the versionless one (Qt::Core): the
# package says what to use, before Qt's own error.
foreach(case "versioned;Qt${OTHER_QT}::Core;Qt${OTHER_QT}::Core"
        "versionless;Qt::Core;Qt::Core \\(Qt${OTHER_QT}::Core\\)")
    list(POP_FRONT case kind target named)
    configure(out fails -S "${TESTS}/consumer" -B "${WORK}/later-${kind}" -DCONSUMER_LATER_QT=${OTHER_QT}
        -DCONSUMER_LATER_QT_TARGET=${target})
    string(REGEX REPLACE "[ \n]+" " " out "${out}")
    if(NOT out MATCHES "${PACKAGE} is built for Qt [56], but consumer links Kestrio::${PACKAGE} with ${named}: use find_package"
            OR out MATCHES "INTERFACE_QT_MAJOR_VERSION")
        message(FATAL_ERROR "a project that finds Qt ${OTHER_QT} after the package and links ${target} is not told "
            "what to use:\n${out}")
    endif()
endforeach()
