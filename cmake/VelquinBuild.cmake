# Shared build settings: warnings, sanitizers, test and benchmark helpers.

# The C library's M_PI and friends, which mingw-w64 keeps behind this switch in strict C++ mode.
if(WIN32)
  add_compile_definitions(_USE_MATH_DEFINES)
endif()

# Every target of the tree, and the third-party code built with it, gets the same sanitizers.
set(VELQUIN_SANITIZER_COMPILE_FLAGS "")
set(VELQUIN_SANITIZER_LINK_FLAGS "")
if(VELQUIN_SANITIZE)
  set(VELQUIN_SANITIZER_COMPILE_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  set(VELQUIN_SANITIZER_LINK_FLAGS -fsanitize=address,undefined)
  add_compile_options(${VELQUIN_SANITIZER_COMPILE_FLAGS})
  add_link_options(${VELQUIN_SANITIZER_LINK_FLAGS})
endif()

# ThreadSanitizer, in a tree of its own (it cannot share a process with AddressSanitizer).
if(VELQUIN_TSAN)
  if(VELQUIN_SANITIZE)
    message(FATAL_ERROR "VELQUIN_TSAN and VELQUIN_SANITIZE need separate build trees")
  endif()
  set(VELQUIN_SANITIZER_COMPILE_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
  set(VELQUIN_SANITIZER_LINK_FLAGS -fsanitize=thread)
  add_compile_options(${VELQUIN_SANITIZER_COMPILE_FLAGS})
  add_link_options(${VELQUIN_SANITIZER_LINK_FLAGS})
endif()

# Warnings for our own targets (third-party headers are included as SYSTEM).
function(velquin_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  if(VELQUIN_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# velquin_add_test(<name> [SERIAL] SOURCES <files...> LIBS <targets...>)
# One GoogleTest executable; every TEST in it becomes a ctest case, labelled with the executable's
# name so that a pass can pick whole executables (ctest -L). Tests never see the user's
# application-data folder: XDG_DATA_HOME names a folder that does not exist, so a plug-in made by
# a test without a data folder of its own creates nothing anywhere.
# SERIAL: the tests change what the whole system (wine's prefix) shows every program, so no
# other test runs beside them.
function(velquin_add_test name)
  cmake_parse_arguments(ARG "SERIAL" "" "SOURCES;LIBS" ${ARGN})
  velquin_find_googletest()
  include(GoogleTest)
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} velquin_framework_build_info GTest::gtest GTest::gtest_main
                        GTest::gmock)
  velquin_link_packed_resources(${name})
  velquin_warnings(${name})
  # Where tests may write: compiled in, so it holds whichever way the test binary is started.
  target_compile_definitions(${name} PRIVATE
    VELQUIN_BUILD_DIR="${CMAKE_BINARY_DIR}" VELQUIN_TEST_TMP="${CMAKE_BINARY_DIR}/test-tmp")
  set(uses_data_folder FALSE)
  foreach(lib velquin_plugin velquin_offline_host velquin_aax_glue)
    if(lib IN_LIST ARG_LIBS)
      set(uses_data_folder TRUE)
    endif()
  endforeach()
  if(name MATCHES "bundle|deliverable")
    set(uses_data_folder TRUE)
  endif()
  # Windows test programs are listed when ctest runs (scripts/windows-tests.sh), under the wine
  # server and prefix it has set up, not by the build.
  set(serial_property)
  if(ARG_SERIAL)
    set(serial_property RUN_SERIAL TRUE)
  endif()
  if(WIN32 AND uses_data_folder)
    # One application-data folder for every test program that makes Velquin instances (see
    # tests/support/ScopedDataHomeWin.h): they take turns with it.
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 DISCOVERY_MODE PRE_TEST
      PROPERTIES RESOURCE_LOCK velquin_local_app_data LABELS ${name} ${serial_property})
  elseif(WIN32)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 DISCOVERY_MODE PRE_TEST PROPERTIES LABELS ${name})
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "XDG_DATA_HOME=${CMAKE_BINARY_DIR}/test-tmp/no-data-home" LABELS ${name})
  endif()
endfunction()

# GoogleTest: the machine's build for native trees; for a cross build, compiled from the
# sources Debian installs in /usr/src/googletest with this tree's compiler.
macro(velquin_find_googletest)
  if(NOT CMAKE_CROSSCOMPILING)
    find_package(GTest REQUIRED)
  elseif(NOT TARGET GTest::gtest)
    set(VELQUIN_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources (Debian googletest)")
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
    add_subdirectory(${VELQUIN_GOOGLETEST_SOURCE_DIR} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  endif()
endmacro()

# Links the packed bitmaps and fonts into a module or program where they are resources of the
# module itself (Windows); elsewhere they are ordinary data of the library that finds them.
function(velquin_link_packed_resources target)
  if(TARGET velquin_resources_rc)
    target_link_libraries(${target} PRIVATE velquin_resources_rc)
  endif()
endfunction()

# Google Benchmark: the machine's build for native trees; for a cross build, compiled from
# Debian's source package (scripts/setup.sh) with this tree's compiler.
macro(velquin_find_benchmark)
  if(NOT CMAKE_CROSSCOMPILING)
    find_package(benchmark REQUIRED)
  elseif(NOT TARGET benchmark::benchmark)
    velquin_debian_source(benchmark benchmark_source_dir benchmark_version)
    # Its version comes from git tags, which a source package has none of: as Debian builds it.
    string(REGEX REPLACE "-[^-]*$" "" GIT_VERSION ${benchmark_version})
    set(BENCHMARK_ENABLE_TESTING OFF CACHE BOOL "" FORCE)
    set(BENCHMARK_ENABLE_GTEST_TESTS OFF CACHE BOOL "" FORCE)
    set(BENCHMARK_ENABLE_INSTALL OFF CACHE BOOL "" FORCE)
    set(BENCHMARK_INSTALL_DOCS OFF CACHE BOOL "" FORCE)
    set(BENCHMARK_ENABLE_WERROR OFF CACHE BOOL "" FORCE)
    add_subdirectory(${benchmark_source_dir} ${PROJECT_BINARY_DIR}/benchmark EXCLUDE_FROM_ALL)
  endif()
endmacro()

# velquin_add_benchmark(<name> SOURCES <files...> LIBS <targets...>)
function(velquin_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  velquin_find_benchmark()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} velquin_framework_build_info benchmark::benchmark
                        benchmark::benchmark_main)
  velquin_warnings(${name})
endfunction()
