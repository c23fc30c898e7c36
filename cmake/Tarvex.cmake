# Build conventions shared by every target.

set(TARVEX_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion
    -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Woverloaded-virtual -Wnull-dereference
    -Wformat=2 -Wimplicit-fallthrough)

# Every float operation is rounded to single precision on its own, as SSE code computes it: no
# contraction into fused multiply-adds, no fast-math.
add_compile_options(-ffp-contract=off -fno-fast-math)

if(TARVEX_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# tarvex_library(NAME SOURCES ... DEPS ...): one static library per subsystem folder.
function(tarvex_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${TARVEX_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# tarvex_test(NAME SOURCES ... DEPS ... LABEL unit|gl|cl|e2e): a GoogleTest program whose cases CTest runs one by one.
# Tests run with the build's run directory as their working directory unless WORKING_DIRECTORY is given.
# RESOURCE_LOCK names something the cases must not share with other tests at the same time (e.g. the
# X display's keyboard focus).
function(tarvex_test name)
  cmake_parse_arguments(ARG "" "LABEL;WORKING_DIRECTORY;TIMEOUT;RESOURCE_LOCK" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  if(TARVEX_SANITIZE)
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/core/LeakSuppressions.cpp)
  endif()
  target_compile_options(${name} PRIVATE ${TARVEX_WARNINGS} -Wno-old-style-cast)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} tarvex_test_main)
  if(NOT ARG_LABEL)
    set(ARG_LABEL unit)
  endif()
  if(NOT ARG_WORKING_DIRECTORY)
    set(ARG_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  set(lock)
  if(ARG_RESOURCE_LOCK)
    set(lock RESOURCE_LOCK ${ARG_RESOURCE_LOCK})
  endif()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${ARG_WORKING_DIRECTORY}
    PROPERTIES LABELS ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT} ${lock}
               ENVIRONMENT "ALSOFT_DRIVERS=null;TARVEX_SOURCE_DIR=${CMAKE_SOURCE_DIR};TARVEX_RUN_DIR=${TARVEX_RUN_DIR};TARVEX_BINARY_DIR=${CMAKE_BINARY_DIR}"
    DISCOVERY_MODE PRE_TEST)
  # Every binary but the whole-program ones (which start the program per test) is also run whole
  # once (tests/CMakeLists.txt).
  if(NOT ARG_LABEL STREQUAL "e2e")
    set_property(GLOBAL APPEND PROPERTY TARVEX_WHOLE_RUN_BINARIES $<TARGET_FILE:${name}>)
  endif()
endfunction()

# tarvex_data_dir(DIR): copies a folder of run-time data (shaders/, kernels/) into build/run/ on every build.
function(tarvex_data_dir dir)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*)
  # A source deleted from the folder must not linger in the run folder, where the program would
  # still read it (an optional shader stage such as a ".geom" above all). The glob above makes a
  # deletion re-run the configuration, and with it this clean-up.
  file(GLOB_RECURSE copied ${TARVEX_RUN_DIR}/${dir}/*)
  foreach(c ${copied})
    file(RELATIVE_PATH rel ${TARVEX_RUN_DIR} ${c})
    if(NOT EXISTS ${CMAKE_SOURCE_DIR}/${rel})
      file(REMOVE ${c})
    endif()
  endforeach()
  set(outputs)
  foreach(f ${files})
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${f})
    add_custom_command(OUTPUT ${TARVEX_RUN_DIR}/${rel}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${f} ${TARVEX_RUN_DIR}/${rel}
      DEPENDS ${f} VERBATIM)
    list(APPEND outputs ${TARVEX_RUN_DIR}/${rel})
  endforeach()
  add_custom_target(data_${dir} ALL DEPENDS ${outputs})
endfunction()
