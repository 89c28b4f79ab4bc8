# Collects the names that the install rules put directly into the program's folder (files and
# folders alike) and writes them into a C++ source that server_link compiles, so that a fetched
# image can never replace any of them. It runs the install scripts that CMake generated with
# file(INSTALL) recording instead of copying: every install() rule of the project counts,
# wherever it is written and whoever adds it later.
#
#   cmake -DINSTALL_SCRIPT=<build>/cmake_install.cmake -DCONFIG=<config>
#         -DTEMPLATE=<names.cpp.in> -DOUTPUT=<names.cpp> -P collect_installed_names.cmake

foreach(required INSTALL_SCRIPT TEMPLATE OUTPUT)
    if(NOT DEFINED ${required})
        message(FATAL_ERROR "collect_installed_names: ${required} is not set")
    endif()
endforeach()
if(NOT EXISTS "${INSTALL_SCRIPT}")
    message(FATAL_ERROR "collect_installed_names: no install script at ${INSTALL_SCRIPT}")
endif()

# A prefix that is never written to: file(INSTALL) below only records.
set(program_folder "/lumadesk-program-folder")
set(CMAKE_INSTALL_PREFIX "${program_folder}")
set(CMAKE_INSTALL_CONFIG_NAME "${CONFIG}")
set_property(GLOBAL PROPERTY installed_names "")

function(record_installed_names)
    cmake_parse_arguments(PARSE_ARGV 0 rule
        "OPTIONAL;MESSAGE_NEVER;USE_SOURCE_PERMISSIONS;NO_SOURCE_PERMISSIONS;FOLLOW_SYMLINK_CHAIN;FILES_MATCHING;EXCLUDE"
        "DESTINATION;TYPE;RENAME"
        "FILES;PERMISSIONS;FILE_PERMISSIONS;DIR_PERMISSIONS;DIRECTORY_PERMISSIONS;PATTERN;REGEX;COMPONENTS;CONFIGURATIONS")
    cmake_path(RELATIVE_PATH rule_DESTINATION BASE_DIRECTORY "${program_folder}"
        OUTPUT_VARIABLE below)
    cmake_path(NORMAL_PATH below)
    set(names "")
    if(below STREQUAL "" OR below STREQUAL "." OR below STREQUAL "./")
        foreach(source IN LISTS rule_FILES)
            if(rule_RENAME)
                list(APPEND names "${rule_RENAME}")
            elseif(rule_TYPE STREQUAL "DIRECTORY" AND source MATCHES "/$")
                # "dir/" installs what the folder holds, not the folder itself.
                _file(GLOB children LIST_DIRECTORIES true RELATIVE "${source}" "${source}*")
                list(APPEND names ${children})
            else()
                cmake_path(GET source FILENAME name)
                list(APPEND names "${name}")
            endif()
        endforeach()
    elseif(NOT below MATCHES "^\\.\\./" AND NOT IS_ABSOLUTE "${below}")
        # Something deeper down: its first folder is what stands beside the panel.
        string(REGEX REPLACE "/.*" "" top "${below}")
        list(APPEND names "${top}")
    endif()
    set_property(GLOBAL APPEND PROPERTY installed_names ${names})
endfunction()

function(file verb)
    if(verb STREQUAL "INSTALL")
        record_installed_names(${ARGN})
    elseif(verb STREQUAL "WRITE" AND ARGV1 MATCHES "install_manifest[^/]*\\.txt$")
        # The install manifest of a real installation is left as it is.
    else()
        _file(${ARGV})
    endif()
endfunction()

include("${INSTALL_SCRIPT}")

get_property(names GLOBAL PROPERTY installed_names)
list(REMOVE_DUPLICATES names)
list(SORT names)
if(NOT names)
    message(FATAL_ERROR "collect_installed_names: no install rule puts anything beside the panel")
endif()
set(INSTALLED_NAMES "")
foreach(name IN LISTS names)
    string(REPLACE "\\" "\\\\" name "${name}")
    string(REPLACE "\"" "\\\"" name "${name}")
    string(APPEND INSTALLED_NAMES "    \"${name}\",\n")
endforeach()
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
