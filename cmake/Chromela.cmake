# Helpers shared by the folders' CMakeLists.

# Sources of a folder, found anew whenever the folder's file list changes.
function(chromela_glob_sources out dir)
  file(GLOB _srcs CONFIGURE_DEPENDS
       ${dir}/*.cpp ${dir}/*.c ${dir}/*.h ${dir}/*.hpp)
  set(${out} ${_srcs} PARENT_SCOPE)
endfunction()

# One test executable per library folder: test_<folder with _ for />.
# Every *.cpp under tests/<folder> is part of it.
function(chromela_add_test folder)
  cmake_parse_arguments(T "" "LABEL" "LIBS" ${ARGN})
  string(REPLACE "/" "_" _name "test_${folder}")
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${folder}/*.cpp)
  if(NOT _srcs)
    return()
  endif()
  add_executable(${_name} ${_srcs})
  target_link_libraries(${_name} PRIVATE ${T_LIBS} testsupport GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${_name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  if(NOT T_LABEL)
    set(T_LABEL unit)
  endif()
  if(T_LABEL STREQUAL "gui")
    set_target_properties(${_name} PROPERTIES AUTOMOC ON AUTORCC ON)
  endif()
  # Suites named FuzzSmoke* (damaged files under a deadline) get their own label.
  gtest_discover_tests(${_name}
    TEST_FILTER "-FuzzSmoke*"
    PROPERTIES LABELS ${T_LABEL}
    DISCOVERY_TIMEOUT 60)
  gtest_discover_tests(${_name}
    TEST_FILTER "FuzzSmoke*"
    PROPERTIES LABELS fuzz-smoke
    DISCOVERY_TIMEOUT 60)
endfunction()

# One test executable per library folder: test_<folder with _ for />.
# Every *.cpp under tests/<folder> is part of it.
function(chromela_add_test folder)
  cmake_parse_arguments(T "" "LABEL" "LIBS" ${ARGN})
  string(REPLACE "/" "_" _name "test_${folder}")
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${folder}/*.cpp)
  if(NOT _srcs)
    return()
  endif()
  add_executable(${_name} ${_srcs})
  target_link_libraries(${_name} PRIVATE ${T_LIBS} testsupport GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${_name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  if(NOT T_LABEL)
    set(T_LABEL unit)
  endif()
  if(T_LABEL STREQUAL "gui")
    set_target_properties(${_name} PROPERTIES AUTOMOC ON AUTORCC ON)
  endif()
  set(_env "CHROMELA_TESTDATA=${PROJECT_BINARY_DIR}/testdata;CHROMELA_SOURCE=${PROJECT_SOURCE_DIR};QT_QPA_PLATFORM=offscreen")
  # Suites named FuzzSmoke* (damaged files under a deadline) get their own label.
  gtest_discover_tests(${_name}
    TEST_FILTER "-FuzzSmoke*"
    PROPERTIES LABELS ${T_LABEL} ENVIRONMENT "${_env}"
    DISCOVERY_TIMEOUT 60)
  gtest_discover_tests(${_name}
    TEST_FILTER "FuzzSmoke*"
    PROPERTIES LABELS fuzz-smoke ENVIRONMENT "${_env}"
    DISCOVERY_TIMEOUT 60)
endfunction()
