# Sets OUT to the globs of the .cc and .h files that the PATTERNS (relative
# to the project root) name.
function(corvel_source_globs out)
  set(globs "")
  foreach(p IN LISTS ARGN)
    list(APPEND globs "${PROJECT_SOURCE_DIR}/${p}.cc" "${PROJECT_SOURCE_DIR}/${p}.h")
  endforeach()
  set(${out} ${globs} PARENT_SCOPE)
endfunction()

# corvel_area(NAME PATTERNS glob... [DEPS area...])
#
# Defines the library corvel_NAME from the sources matched by PATTERNS
# (relative to the project root) and the test executable NAME_test from
# the matched *_test.cc files, which links the test support of testing/
# too. The headers matched are the area's, for corvel_check_areas.
function(corvel_area name)
  cmake_parse_arguments(AREA "" "" "PATTERNS;DEPS" ${ARGN})
  corvel_source_globs(globs ${AREA_PATTERNS})
  file(GLOB files CONFIGURE_DEPENDS ${globs})
  set_property(GLOBAL APPEND PROPERTY CORVEL_AREAS ${name})
  set_property(GLOBAL PROPERTY CORVEL_AREA_FILES_${name} ${files})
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
    target_link_libraries(${name}_test PRIVATE corvel_${name} corvel_testing GTest::gtest GTest::gtest_main GTest::gmock)
    target_compile_definitions(${name}_test PRIVATE CORVEL_CORPUS="${CORVEL_CORPUS}")
    gtest_discover_tests(${name}_test DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "LC_ALL=C.UTF-8")
  endif()

endfunction()

# corvel_check_areas(FOLDERS folder...)
#
# Stops the configure step when a .h or .cc file below FOLDERS (relative
# to the project root, searched to any depth) is matched by no area's
# patterns, and so would be neither built nor tested, or by two areas,
# whose libraries would then both hold it. Call it after every corvel_area.
function(corvel_check_areas)
  cmake_parse_arguments(CHECK "" "" "FOLDERS" ${ARGN})
  list(TRANSFORM CHECK_FOLDERS APPEND "/*" OUTPUT_VARIABLE everything)
  corvel_source_globs(globs ${everything})
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${globs})
  get_property(areas GLOBAL PROPERTY CORVEL_AREAS)
  set(problems "")
  foreach(f IN LISTS files)
    set(owners "")
    foreach(area IN LISTS areas)
      get_property(claimed GLOBAL PROPERTY CORVEL_AREA_FILES_${area})
      if(f IN_LIST claimed)
        list(APPEND owners ${area})
      endif()
    endforeach()
    file(RELATIVE_PATH name "${PROJECT_SOURCE_DIR}" "${f}")
    list(LENGTH owners count)
    if(count EQUAL 0)
      string(APPEND problems "\n  ${name}: matched by no area")
    elseif(count GREATER 1)
      list(JOIN owners " and " both)
      string(APPEND problems "\n  ${name}: matched by the areas ${both}")
    endif()
  endforeach()
  if(problems)
    message(FATAL_ERROR "Every source file belongs to exactly one area; give each of these "
                        "to one area by the patterns of its corvel_area in CMakeLists.txt:${problems}")
  endif()
endfunction()
