# cmake -DBUILD_DIR=dir -DSOURCE_DIR=dir -DBUILT=corvel -DBINDIR=bin -DDATADIR=share
#       -P InstallCheck.cmake
#
# Installs the build in BUILD_DIR into a fresh prefix, then checks that the
# installed corvel renames the example pair as the built one (BUILT) does
# and that the completion scripts stand where bash-completion and zsh look,
# the same as what corvel prints for them.
set(prefix "${BUILD_DIR}/install-check")
set(installed "${prefix}/${BINDIR}/corvel")
file(REMOVE_RECURSE "${prefix}")

# Runs COMMAND, which must end with status 0; its standard output goes to
# the variable OUT, its standard error to ERR.
function(run)
  cmake_parse_arguments(RUN "" "OUT;ERR" "COMMAND" ${ARGN})
  execute_process(COMMAND ${RUN_COMMAND} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${RUN_COMMAND}: status ${status}\n${err}")
  endif()
  foreach(stream IN ITEMS OUT ERR)
    if(RUN_${stream})
      string(TOLOWER "${stream}" value)
      set(${RUN_${stream}} "${${value}}" PARENT_SCOPE)
    endif()
  endforeach()
endfunction()

function(expect_same what expected actual)
  if(NOT expected STREQUAL actual)
    message(FATAL_ERROR "${what} differs:\n--- expected\n${expected}\n--- found\n${actual}")
  endif()
endfunction()

# The installed script `file` is what corvel prints for --help=`shell`.
function(expect_script shell file)
  if(NOT EXISTS "${prefix}/${file}")
    message(FATAL_ERROR "${file} was not installed")
  endif()
  file(READ "${prefix}/${file}" script)
  run(COMMAND "${installed}" "--help=${shell}" OUT printed)
  expect_same("${file}" "${printed}" "${script}")
endfunction()

run(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}")

set(examples -d "${SOURCE_DIR}/examples" first second)
run(COMMAND "${BUILT}" ${examples} OUT built_out)
run(COMMAND "${installed}" ${examples} OUT out ERR err)
expect_same("the installed corvel's output" "${built_out}" "${out}")
expect_same("the installed corvel's standard error" "" "${err}")

expect_script(bash "${DATADIR}/bash-completion/completions/corvel")
expect_script(zsh "${DATADIR}/zsh/site-functions/_corvel")

file(REMOVE_RECURSE "${prefix}")
