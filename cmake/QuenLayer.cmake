# One static library per layer of src/, built from every .cpp under its folder.
# quen_layer(<name> [DEPS <our layers>] [LIBS <outside libraries>])
function(quen_layer NAME)
  cmake_parse_arguments(L "" "" "DEPS;LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(NOT srcs)
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/quen_${NAME}_empty.cpp)
    # Written only when its content changes: a re-run of the configure step rebuilds nothing.
    file(CONFIGURE OUTPUT ${stub} CONTENT "namespace { [[maybe_unused]] int quen_${NAME}_empty; }\n")
    set(srcs ${stub})
  endif()
  add_library(quen_${NAME} STATIC ${srcs})
  target_include_directories(quen_${NAME} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(quen_${NAME} PUBLIC ${L_DEPS} ${L_LIBS} Threads::Threads)
endfunction()

# One GoogleTest executable per layer of tests/, run by CTest test by test.
# quen_layer_tests(<name> DEPS <libraries>)
function(quen_layer_tests NAME)
  cmake_parse_arguments(T "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(QUEN_SANITIZE STREQUAL "thread")
    quen_thread_suite_sources(srcs)
  endif()
  if(NOT srcs)
    return()
  endif()
  add_executable(test_${NAME} ${srcs})
  target_link_libraries(test_${NAME} PRIVATE ${T_DEPS} quen_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  # Test files sit in family folders below their layer's; its support headers at the layer's top,
  # the helpers every layer shares under tests/support.
  target_include_directories(test_${NAME} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  # Test code runs on small inputs: in optimised trees compile it quickly (the code under
  # test keeps the tree's optimisation); sanitizer trees keep their own flags.
  if(NOT QUEN_SANITIZE AND CMAKE_BUILD_TYPE MATCHES "Rel")
    target_compile_options(test_${NAME} PRIVATE -O0 -g0)
  endif()
  # Test files are many and small, and loading the precompiled header is most of a small file's
  # compile: a few files to a unit load it once. (So names a test file keeps to itself must be
  # unique within its test program.)
  set_target_properties(test_${NAME} PROPERTIES UNITY_BUILD ${QUEN_UNITY_TESTS}
                                                UNITY_BUILD_BATCH_SIZE ${QUEN_UNITY_TEST_BATCH})
  # Helpers beside the tests stay units of their own: one replaces the global allocation
  # functions, which the compiler must not see inlined into the tests' own code.
  foreach(src ${srcs})
    if(NOT src MATCHES "Test\\.cpp$")
      set_source_files_properties(${src} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
  if(QUEN_UNITY_TESTS AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # A test's class derives from its file's fixture; inside a unit gcc takes the included test
    # file for a header and warns about that, though each file's names are still its own.
    target_compile_options(test_${NAME} PRIVATE -Wno-subobject-linkage)
  endif()
  # GoogleTest's headers dominate the compile time of every test file: parse them once.
  target_precompile_headers(test_${NAME} PRIVATE
    <gtest/gtest.h> <algorithm> <atomic> <cmath> <cstdint> <cstring>
    <functional> <limits> <memory> <string> <thread> <vector>)
  target_compile_definitions(test_${NAME} PRIVATE
    QUEN_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
    QUEN_SHARED_TESTDATA_DIR="${QUEN_SHARED_TESTDATA_DIR}")
  gtest_discover_tests(test_${NAME} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${NAME})
endfunction()

# A ThreadSanitizer tree runs only the thread suites (`...Threads`): its test programs are built
# from the test files that hold one, plus the layer's helper sources, so the slow instrumented
# build compiles no test it never runs. Empties the list when the layer has no thread suite.
function(quen_thread_suite_sources LIST_VAR)
  set(kept)
  set(has_suite FALSE)
  foreach(src ${${LIST_VAR}})
    if(NOT src MATCHES "Test\\.cpp$")
      list(APPEND kept ${src})
      continue()
    endif()
    # A file that gains or loses a thread suite changes what is built: re-run the configure step.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${src})
    file(STRINGS ${src} suites REGEX "TEST(_F|_P)?\\([A-Za-z0-9_]*Threads,")
    if(suites)
      list(APPEND kept ${src})
      set(has_suite TRUE)
    endif()
  endforeach()
  if(NOT has_suite)
    set(kept)
  endif()
  set(${LIST_VAR} ${kept} PARENT_SCOPE)
endfunction()
