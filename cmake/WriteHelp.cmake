# cmake -DPROGRAM=corvel -DFORMAT=bash -DOUTPUT=file -P WriteHelp.cmake
#
# Writes what PROGRAM prints for --help=FORMAT to OUTPUT, making OUTPUT's
# folder if need be; OUTPUT is replaced whole or not at all. PROGRAM may be
# a list: an emulator and its arguments before the program. The variables
# that would make corvel complete, or take its arguments from a command,
# are removed first.
foreach(hook IN ITEMS CORVEL_COMPLETE CORVEL_HELPER "CORVEL_HELPER_\"CORVEL\"")
  unset(ENV{${hook}})
endforeach()
list(JOIN PROGRAM " " shown)
execute_process(COMMAND ${PROGRAM} "--help=${FORMAT}"
  OUTPUT_VARIABLE text
  RESULT_VARIABLE status)
if(NOT status MATCHES "^[0-9]+$")
  message(FATAL_ERROR "${shown} could not be run: ${status}")
elseif(NOT status EQUAL 0)
  message(FATAL_ERROR "${shown} --help=${FORMAT} ended with status ${status}")
endif()
file(WRITE "${OUTPUT}.tmp" "${text}")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
