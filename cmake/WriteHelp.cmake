# cmake -DPROGRAM=corvel -DFORMAT=bash -DOUTPUT=file -P WriteHelp.cmake
#
# Writes what PROGRAM prints for --help=FORMAT to OUTPUT. The variables
# that would make corvel complete, or take its arguments from a command,
# are removed first.
foreach(hook IN ITEMS CORVEL_COMPLETE CORVEL_HELPER "CORVEL_HELPER_\"CORVEL\"")
  unset(ENV{${hook}})
endforeach()
execute_process(COMMAND "${PROGRAM}" "--help=${FORMAT}"
  OUTPUT_FILE "${OUTPUT}.tmp"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE "${OUTPUT}.tmp")
  message(FATAL_ERROR "${PROGRAM} --help=${FORMAT} ended with ${status}")
endif()
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
