# corvel_area(NAME PATTERNS glob... [DEPS area...])
#
# Defines the library corvel_NAME from the sources matched by PATTERNS
# (relative to the project root) and the test executable NAME_test from
# the matched *_test.cc files.
function(corvel_area name)
  cmake_parse_arguments(AREA "" "" "PATTERNS;DEPS" ${ARGN})
  set(globs "")
  foreach(p IN LISTS AREA_PATTERNS)
    list(APPEND globs "${PROJECT_SOURCE_DIR}/${p}.cc" "${PROJECT_SOURCE_DIR}/${p}.h")
  endforeach()
  file(GLOB files CONFIGURE_DEPENDS ${globs})
  set(sources "")
  set(tests "")
  foreach(f IN LISTS files)
    if(f MATCHES "_test\\.cc$")
      list(APPEND tests "${f}")
    elseif(f MATCHES "\\.cc$")
      list(APPEND sources "${f}")
    endif()
  endforeach()

  set(deps "")
  foreach(d IN LISTS AREA_DEPS)
    list(APPEND deps corvel_${d})
  endforeach()

  if(sources)
    add_library(corvel_${name} STATIC ${sources})
    target_include_directories(corvel_${name} PUBLIC "${PROJECT_SOURCE_DIR}" "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries(corvel_${name} PUBLIC ${deps})
  else()
    add_library(corvel_${name} INTERFACE)
    target_include_directories(corvel_${name} INTERFACE "${PROJECT_SOURCE_DIR}" "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries(corvel_${name} INTERFACE ${deps})
  endif()

  if(CORVEL_TESTS AND tests)
    add_executable(${name}_test ${tests})
    target_link_libraries(${name}_test PRIVATE corvel_${name} GTest::gtest GTest::gtest_main GTest::gmock)
    target_compile_definitions(${name}_test PRIVATE
      CORVEL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    gtest_discover_tests(${name}_test DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "LC_ALL=C.UTF-8")
  endif()

endfunction()
