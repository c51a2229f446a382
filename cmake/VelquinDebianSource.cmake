# Third-party code linked into the deliverables comes from Debian's source packages, unpacked with
# Debian's patches by scripts/setup.sh. Each build tree compiles its own copy with its own
# compiler and flags (sanitizers, a cross toolchain), so nothing is taken from the machine's
# shared libraries.
set(VELQUIN_DEBIAN_SOURCE_DIR ${PROJECT_SOURCE_DIR}/build/third-party/src
    CACHE PATH "Folder holding the unpacked Debian source packages (one folder per package)")

# velquin_debian_source(<package> <dir variable> <version variable>)
# The unpacked package's folder and its Debian version ("0.1.3-4"); a missing package stops the
# configuration with what to run.
function(velquin_debian_source package dir_var version_var)
  set(dir ${VELQUIN_DEBIAN_SOURCE_DIR}/${package})
  set(changelog ${dir}/debian/changelog)
  if(NOT EXISTS ${changelog})
    message(FATAL_ERROR "Debian source package ${package} is not in ${VELQUIN_DEBIAN_SOURCE_DIR} "
                        "(run scripts/setup.sh)")
  endif()
  file(STRINGS ${changelog} first_entry LIMIT_COUNT 1)
  string(REGEX MATCH "\\(([^)]+)\\)" version_text "${first_entry}")
  # A package unpacked again at another version reconfigures the tree.
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${changelog})
  set(${dir_var} ${dir} PARENT_SCOPE)
  set(${version_var} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()
