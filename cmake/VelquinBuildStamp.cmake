# Build date and time per deliverable. platform::BuildDateText and BuildTimeText are defined by
# each linked module or program, never by a library they share: a library's object is compiled
# once and then relinked unchanged into every later build, so its date would be stale.

# velquin_add_deliverable(<target> SOURCES <entry sources...> LIBS <link items...>)
# A loadable module whose build date and time are those of its own latest link, shipped
# stripped (velquin_ship_stripped). Its sources become an object library of their own
# (<target>_entry) so that the build stamp can follow them; LIBS are linked into both.
function(velquin_add_deliverable target)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${target}_entry OBJECT ${ARG_SOURCES})
  target_link_libraries(${target}_entry PRIVATE ${ARG_LIBS})
  velquin_warnings(${target}_entry)
  add_library(${target} MODULE)
  target_link_libraries(${target} PRIVATE ${target}_entry ${ARG_LIBS})
  velquin_link_packed_resources(${target})
  velquin_ship_stripped(${target})
  # At the end of the whole project, once its link options and every library it links (some
  # are defined in later folders) are all set (the target's name is written into the deferred
  # call, not looked up when it runs).
  cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]] CALL velquin_build_stamp [[${target}]])")
endfunction()

# velquin_ship_stripped(<target>)
# Users download, and hosts scan and map, the deliverables: after every link the module's debug
# information and symbol table go to a debug file in <build dir>/symbols/, the module keeps a
# debug link to it, and everything that runs the deliverable (tests, hosts) runs that stripped
# form (cmake/SeparateDebugInfo.cmake). Sanitizer trees keep them in the module, where the
# sanitizers' reports find them; those trees never ship.
function(velquin_ship_stripped target)
  if(VELQUIN_SANITIZE OR VELQUIN_TSAN)
    return()
  endif()
  if(NOT CMAKE_OBJCOPY)
    message(FATAL_ERROR "objcopy not found for this toolchain: the deliverables cannot be stripped")
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DMODULE=$<TARGET_FILE:${target}> -DDELIVERABLES_DIR=${VELQUIN_DELIVERABLES_DIR}
            -DSYMBOLS_DIR=${VELQUIN_SYMBOLS_DIR} -DOBJCOPY=${CMAKE_OBJCOPY}
            -P ${PROJECT_SOURCE_DIR}/cmake/SeparateDebugInfo.cmake
    COMMENT "Debug information of ${target} to ${VELQUIN_SYMBOLS_DIR}"
    VERBATIM)
  # A change of how that is done links again, so that it is done anew.
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/SeparateDebugInfo.cmake)
endfunction()

# velquin_module_exports(<target> <.def file>)
# A Windows module exports exactly what the module-definition file lists (the linker would
# otherwise export every symbol).
function(velquin_module_exports target def_file)
  target_link_options(${target} PRIVATE ${def_file})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${def_file})
endfunction()

# Appends to <out> every file that linking <item> reads, following link dependencies.
function(velquin_link_inputs item out)
  set(files ${${out}})
  # Link items wrapped in $<LINK_ONLY:...> or $<LINK_LIBRARY:FEATURE,...>, and the directory
  # markers CMake adds to links made from another folder.
  string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
  string(REGEX REPLACE "^\\$<LINK_LIBRARY:[A-Za-z_]+,(.*)>$" "\\1" item "${item}")
  if(item MATCHES "^::@")
    return()
  endif()
  if(item MATCHES ",") # one feature for several libraries
    string(REPLACE "," ";" items "${item}")
    foreach(one IN LISTS items)
      velquin_link_inputs("${one}" files)
    endforeach()
    set(${out} ${files} PARENT_SCOPE)
    return()
  endif()
  if(NOT TARGET ${item})
    if(item MATCHES "::")
      message(FATAL_ERROR "${item} is not visible here: find it GLOBAL so that build stamps can follow it")
    elseif(IS_ABSOLUTE "${item}")
      list(APPEND files ${item})
    endif()
    set(${out} ${files} PARENT_SCOPE)
    return()
  endif()
  get_target_property(aliased ${item} ALIASED_TARGET)
  if(aliased)
    set(item ${aliased})
  endif()
  get_property(seen GLOBAL PROPERTY _velquin_link_inputs_seen)
  if(item IN_LIST seen)
    return()
  endif()
  set_property(GLOBAL APPEND PROPERTY _velquin_link_inputs_seen ${item})

  get_target_property(type ${item} TYPE)
  if(type STREQUAL "OBJECT_LIBRARY")
    list(APPEND files "$<TARGET_OBJECTS:${item}>")
  elseif(NOT type STREQUAL "INTERFACE_LIBRARY")
    list(APPEND files "$<TARGET_FILE:${item}>")
  endif()
  get_target_property(links ${item} INTERFACE_LINK_LIBRARIES)
  if(links)
    foreach(link IN LISTS links)
      velquin_link_inputs("${link}" files)
    endforeach()
  endif()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# velquin_build_stamp(<target>)
# Gives <target>, which has no sources of its own, a copy of framework/platform/BuildInfo.cpp
# that is written again, and so compiled again, whenever any file the link of <target> reads
# has changed: its objects, every library it links, its link scripts.
function(velquin_build_stamp target)
  get_target_property(sources ${target} SOURCES)
  if(sources)
    message(FATAL_ERROR "${target} has sources of its own; its build stamp could not follow them")
  endif()
  set_property(GLOBAL PROPERTY _velquin_link_inputs_seen "")
  set(inputs "")
  get_target_property(links ${target} LINK_LIBRARIES)
  foreach(link IN LISTS links)
    velquin_link_inputs("${link}" inputs)
  endforeach()

  set(template ${PROJECT_SOURCE_DIR}/framework/platform/BuildInfo.cpp)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}_build_stamp/BuildInfo.cpp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -E copy ${template} ${stamp}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${template} ${inputs} "$<TARGET_PROPERTY:${target},LINK_DEPENDS>"
    COMMENT "Build stamp of ${target}"
    VERBATIM)
  add_library(${target}_build_stamp OBJECT ${stamp})
  target_include_directories(${target}_build_stamp PRIVATE ${PROJECT_SOURCE_DIR})
  velquin_warnings(${target}_build_stamp)
  target_link_libraries(${target} PRIVATE ${target}_build_stamp)
  # The stamp's file dependencies are made by other targets, in other folders. Ninja knows how
  # each one is made; a Makefile generator only compares them once they exist. So every target
  # that makes one is built before the stamp.
  get_property(input_targets GLOBAL PROPERTY _velquin_link_inputs_seen)
  if(input_targets)
    add_dependencies(${target}_build_stamp ${input_targets})
  endif()
  set_target_properties(${target} PROPERTIES VELQUIN_BUILD_STAMP ${stamp})
endfunction()
