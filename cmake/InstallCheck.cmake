# cmake -DBUILD_DIR=dir -DSOURCE_DIR=dir -DBUILT=corvel -DBINDIR=bin
#       -DBASHDIR=dir -DZSHDIR=dir -P InstallCheck.cmake
#
# Installs the build in BUILD_DIR into a fresh staging folder, then checks
# that the installed corvel renames the example pair as the built one
# (BUILT) does and that the completion scripts stand in BASHDIR and ZSHDIR,
# the same as what corvel prints for them. The folders are relative to the
# prefix, or absolute; either way the install lands below the staging
# folder (DESTDIR), never in the machine's own folders.
set(stage "${BUILD_DIR}/install-check")
set(prefix "/prefix")
file(REMOVE_RECURSE "${stage}")

# Sets OUT to where the install put NAME of the folder DIR.
function(staged out dir name)
  if(IS_ABSOLUTE "${dir}")
    set(${out} "${stage}${dir}/${name}" PARENT_SCOPE)
  else()
    set(${out} "${stage}${prefix}/${dir}/${name}" PARENT_SCOPE)
  endif()
endfunction()
staged(installed "${BINDIR}" corvel)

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

# The script `name` installed in `dir` is what corvel prints for
# --help=`shell`.
function(expect_script shell dir name)
  staged(file "${dir}" "${name}")
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "${dir}/${name} was not installed")
  endif()
  file(READ "${file}" script)
  run(COMMAND "${installed}" "--help=${shell}" OUT printed)
  expect_same("${dir}/${name}" "${printed}" "${script}")
endfunction()

set(ENV{DESTDIR} "${stage}")
run(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}")

set(examples -d "${SOURCE_DIR}/examples" first second)
run(COMMAND "${BUILT}" ${examples} OUT built_out)
run(COMMAND "${installed}" ${examples} OUT out ERR err)
expect_same("the installed corvel's output" "${built_out}" "${out}")
expect_same("the installed corvel's standard error" "" "${err}")

expect_script(bash "${BASHDIR}" corvel)
expect_script(zsh "${ZSHDIR}" _corvel)

file(REMOVE_RECURSE "${stage}")
