# Shared build rules: warnings, sanitizers and one way to add a test.

set(TRESSIL_WARNING_FLAGS -Wall -Wextra)
if(TRESSIL_WERROR)
  list(APPEND TRESSIL_WARNING_FLAGS -Werror)
endif()

if(TRESSIL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# tressil_warnings(<target>): the project's warning level for one target;
# in the sanitizer build, a program also gets the sanitizers' defaults
# (cmake/sanitizer_defaults.cpp).
function(tressil_warnings target)
  target_compile_options(${target} PRIVATE ${TRESSIL_WARNING_FLAGS})
  get_target_property(type ${target} TYPE)
  if(TRESSIL_SANITIZE AND type STREQUAL "EXECUTABLE")
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/sanitizer_defaults.cpp)
  endif()
endfunction()

# tressil_add_test(<name> SOURCES <files...> [LIBS <targets...>] [LABELS <labels...>] [NO_MAIN])
# Builds a GoogleTest executable and registers each of its tests with CTest.
# Labels: unit (no window, no peer), gui (offscreen windows), interop (real
# Debian programs as peers). Every test process takes Qt's offscreen platform
# and no display (testsupport/test_environment.cpp), and links the shared
# helpers of tressil::testsupport. The compile definitions
# TRESSIL_SOURCE_DIR and TRESSIL_BIN_DIR name the source tree and the folder
# of the built programs and libraries.
function(tressil_add_test name)
  if(NOT TRESSIL_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "NO_MAIN" "" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT T_LABELS)
    set(T_LABELS unit)
  endif()
  add_executable(${name} ${T_SOURCES} ${PROJECT_SOURCE_DIR}/testsupport/test_environment.cpp)
  tressil_warnings(${name})
  target_compile_definitions(${name} PRIVATE
    TRESSIL_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    TRESSIL_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  if(T_NO_MAIN)
    target_link_libraries(${name} PRIVATE ${T_LIBS} tressil::testsupport GTest::gtest GTest::gmock)
  else()
    target_link_libraries(${name} PRIVATE ${T_LIBS} tressil::testsupport GTest::gtest_main GTest::gmock)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${T_LABELS}" TIMEOUT 600)
endfunction()

# Fuzz targets (libFuzzer), for a build made with clang (scripts/fuzz.sh). Each
# is an executable named *_fuzz in the build's bin folder; tressil_fuzz_targets
# builds them all, and scripts/fuzz.sh runs each over its seed corpus in
# <subsystem>/fuzz/corpus/<target>/. Every library of ours, the shared ones
# among them, carries the coverage counters that guide the fuzzer, so that it
# sees inside all the code a target reaches.
if(TRESSIL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "TRESSIL_FUZZ needs clang (configure with CC=clang CXX=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
  add_custom_target(tressil_fuzz_targets)
endif()

# tressil_add_fuzz_target(<name> SOURCES <files...> LIBS <targets...>)
# The target may use testsupport/fuzz_scratch.h, its scratch folder.
function(tressil_add_fuzz_target name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/testsupport/include)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  tressil_warnings(${name})
  add_dependencies(tressil_fuzz_targets ${name})
endfunction()

# tressil_forbid_link(<target> <forbidden-target...>)
# Fails the configuration when one of the forbidden targets is among the
# libraries that <target> links, directly or through the link interfaces of
# the libraries it links: so a folder's place in the house holds. Call it once
# every target exists (at the end of the top-level CMakeLists.txt).
function(tressil_forbid_link target)
  set(forbidden)
  foreach(name ${ARGN})
    if(TARGET ${name})
      get_target_property(real ${name} ALIASED_TARGET)
      list(APPEND forbidden ${name} ${real})
    endif()
  endforeach()
  set(seen)
  set(pending ${target})
  while(pending)
    list(POP_FRONT pending current)
    if(NOT TARGET ${current} OR current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    get_target_property(real ${current} ALIASED_TARGET)
    if(real)
      list(APPEND pending ${real})
      continue()
    endif()
    get_target_property(type ${current} TYPE)
    set(links)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${current} LINK_LIBRARIES)
      if(direct)
        list(APPEND links ${direct})
      endif()
    endif()
    get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND links ${interface})
    endif()
    foreach(link ${links})
      # A static library's private links show in its interface as LINK_ONLY.
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
      if(link IN_LIST forbidden)
        message(FATAL_ERROR "${target} must not link ${link} (it reaches it through ${current})")
      endif()
      list(APPEND pending ${link})
    endforeach()
  endwhile()
endfunction()
