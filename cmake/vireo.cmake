# vireo_library(NAME DIR DEPS...): a static library of every .cpp in DIR
# (not recursing; main.cpp, a program's entry, is left out), so adding a
# source file needs no edit here. Files whose name holds "gtk" are left out
# too: they go into the folder's GTK library (vireo_gtk_library), so that
# everything else links without GTK.
function(vireo_library name dir)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  list(FILTER sources EXCLUDE REGEX ".*/main\\.cpp$")
  list(FILTER sources EXCLUDE REGEX ".*/[^/]*gtk[^/]*\\.cpp$")
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARGN})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
endfunction()

# vireo_gtk_library(NAME DIR DEPS...): the files of DIR whose name holds "gtk".
function(vireo_gtk_library name dir)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*gtk*.cpp)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARGN})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
endfunction()

# vireo_tests(NAME DIR LABEL DEPS...): one test program of every *_test.cpp
# in DIR; each GoogleTest case becomes a ctest test with two labels: LABEL
# and the folder's name, so that one program's tests run with -L <folder>.
include(GoogleTest)
function(vireo_tests name dir label)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*_test.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE vireo_test_support ${ARGN})
  set(environment "")
  if(VIREO_SANITIZE MATCHES "thread")
    # The test, and every program it starts, reads the suppressions of the
    # libraries that ThreadSanitizer cannot see into.
    set(environment ENVIRONMENT "TSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/tsan.supp")
  endif()
  gtest_discover_tests(${name}
    PROPERTIES LABELS ${label} ${environment}
    DISCOVERY_TIMEOUT 30)
  # The folder's label too. Discovery writes the list of the program's tests
  # into ${name}_TESTS; this script, read after it, labels each of them.
  set(labels_script ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
  file(WRITE ${labels_script}
    "foreach(test IN LISTS ${name}_TESTS)\n"
    "  set_tests_properties(\"\${test}\" PROPERTIES LABELS \"${label};${dir}\")\n"
    "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels_script})
endfunction()
