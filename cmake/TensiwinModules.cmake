# tensiwin_add_modules([FIRST dir...])
#
# Adds every folder below the current one as a module of the build, the
# FIRST ones first, then the others in name order. A folder without its
# CMakeLists.txt is an error: a module that is missing or half there must
# never leave the build quietly short of it.
function(tensiwin_add_modules)
  cmake_parse_arguments(ARG "" "" "FIRST" ${ARGN})
  file(GLOB entries LIST_DIRECTORIES true CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT entries)
  set(modules ${ARG_FIRST})
  foreach(entry ${entries})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${entry} AND NOT entry IN_LIST ARG_FIRST)
      list(APPEND modules ${entry})
    endif()
  endforeach()
  foreach(module ${modules})
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${module}/CMakeLists.txt)
      message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}/${module} has no CMakeLists.txt: "
                          "every folder here is a module of the build.")
    endif()
    add_subdirectory(${module})
  endforeach()
endfunction()
