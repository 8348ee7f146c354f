# Acts out one scenario: a fresh demo database, then `virno-host --db it --script SCRIPT` on the
# offscreen platform. The scenario passes when the host exits 0; a scenario whose comments say
# "# must fail at line N" passes only when the host exits 1 and reports line N, with its text,
# what it expected and what it found.
foreach(variable HOST SQL SCRIPT WORK)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "run_scenario.cmake needs -D${variable}=...")
  endif()
endforeach()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(database ${WORK}/demo.db)
execute_process(COMMAND ${SQL} --new-demo ${database}
  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "cannot make the demo database (${code}):\n${out}${err}")
endif()

set(ENV{QT_QPA_PLATFORM} offscreen)
set(plugin)
if(DEFINED PLUGIN)
  set(plugin --plugin ${PLUGIN})
endif()
execute_process(COMMAND ${HOST} --db ${database} ${plugin} --script ${SCRIPT}
  WORKING_DIRECTORY ${WORK}
  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}${err}")

file(READ ${SCRIPT} text)
string(REGEX MATCH "\n# *must fail at line ([0-9]+)" directive "\n${text}")
if(NOT directive)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "virno-host exited with ${code}")
  endif()
  return()
endif()

set(line ${CMAKE_MATCH_1})
# The text of that line, as the report quotes it.
string(REPLACE ";" "\\;" text "${text}")
string(REPLACE "\n" ";" lines "${text}")
math(EXPR index "${line} - 1")
list(GET lines ${index} step)
string(STRIP "${step}" step)
if(NOT code EQUAL 1)
  message(FATAL_ERROR "virno-host exited with ${code}, not 1")
endif()
foreach(wanted "${SCRIPT}:${line}: step failed: ${step}\n" "\n  expected: " "\n  found:    ")
  string(FIND "${err}" "${wanted}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the report lacks \"${wanted}\"")
  endif()
endforeach()
