# Prints, one a line, every file or folder that the install rules of a build would copy, by
# running the build's install script with file(INSTALL) reporting instead of copying.
#
#   cmake -DINSTALL_SCRIPT=<build>/cmake_install.cmake [-DCOMPONENT=<name>] -P list_install_sources.cmake

set(CMAKE_INSTALL_PREFIX "/lumadesk-install-sources")
set(CMAKE_INSTALL_CONFIG_NAME "RelWithDebInfo")
if(DEFINED COMPONENT)
    set(CMAKE_INSTALL_COMPONENT "${COMPONENT}")
endif()

function(file verb)
    if(verb STREQUAL "INSTALL")
        cmake_parse_arguments(PARSE_ARGV 1 rule "" "DESTINATION;TYPE;RENAME" "FILES")
        foreach(source IN LISTS rule_FILES)
            message(NOTICE "${source}")
        endforeach()
    elseif(verb STREQUAL "WRITE" OR verb STREQUAL "RPATH_CHECK" OR verb STREQUAL "RPATH_CHANGE")
        # Nothing is written: not the manifest, nor a binary's run path.
    else()
        _file(${ARGV})
    endif()
endfunction()

include("${INSTALL_SCRIPT}")
