# Acts out one scenario: a fresh demo database, then `virno-host --db it --script SCRIPT` on the
# offscreen platform. The scenario passes when the host exits 0; a scenario whose comments say
# "# must fail at line N" passes only when the host exits 1 and reports line N, with its text,
# what it expected and what it found. A scenario whose comments say
# "# pos-sim: REGISTER=BEHAVIOUR ..." (loja1=true loja2=true) runs while pos-sim (-DPOSSIM=...)
# plays those registers' web services, with the demo's offline registers pointed at it.
foreach(variable HOST SQL SCRIPT WORK)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "run_scenario.cmake needs -D${variable}=...")
  endif()
endforeach()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(database ${WORK}/demo.db)
# With -DCLUSTER=scripts/pg-cluster.sh the demo database is on a throw-away PostgreSQL server of
# the scenario's own, stopped when the host ends (or, should this script be killed, by the
# cluster's watchdog). Its folder is under /tmp: a socket's path must stay short.
set(cluster)
macro(stop_cluster)
  if(cluster)
    execute_process(COMMAND bash ${CLUSTER} stop ${cluster})
    file(REMOVE_RECURSE ${cluster})
    set(cluster)
  endif()
endmacro()
if(DEFINED CLUSTER)
  execute_process(COMMAND mktemp -d /tmp/virno_pg_XXXXXX
    OUTPUT_VARIABLE cluster OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND bash -c "exec bash \"$0\" start \"$1\" $PPID" ${CLUSTER} ${cluster}
    RESULT_VARIABLE code OUTPUT_VARIABLE database ERROR_VARIABLE err
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT code EQUAL 0)
    stop_cluster()
    message(FATAL_ERROR "the PostgreSQL cluster did not start (${code}):\n${err}")
  endif()
endif()
execute_process(COMMAND ${SQL} --new-demo ${database}
  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT code EQUAL 0)
  stop_cluster()
  message(FATAL_ERROR "cannot make the demo database (${code}):\n${out}${err}")
endif()

file(READ ${SCRIPT} text)

# "# server user: GROUP" logs the host in as a user of that group of scripts/server-roles.sql
# (-DROLES=...), made with psql (-DPSQL=...), with its password in PGPASSWORD as a user's
# ~/.pgpass would give it; the database was set up by the superuser.
set(host_database ${database})
string(REGEX MATCH "\n# *server user: *([a-z_]+)" server_user "\n${text}")
if(server_user)
  set(group ${CMAKE_MATCH_1})
  if(NOT cluster OR NOT DEFINED PSQL OR NOT DEFINED ROLES)
    stop_cluster()
    message(FATAL_ERROR "\"# server user:\" needs -DCLUSTER, -DPSQL and -DROLES")
  endif()
  execute_process(
    COMMAND ${PSQL} -X -q -d ${database} -v usuario=maria -v grupo=${group} -f ${ROLES}
    COMMAND_ECHO NONE RESULT_VARIABLE code ERROR_VARIABLE err)
  if(code EQUAL 0)
    execute_process(COMMAND ${PSQL} -X -q -d ${database} -c "ALTER ROLE maria PASSWORD 'maria-cenario'"
      RESULT_VARIABLE code ERROR_VARIABLE err)
  endif()
  if(NOT code EQUAL 0)
    stop_cluster()
    message(FATAL_ERROR "cannot make the user maria of ${group}:\n${err}")
  endif()
  string(REPLACE "postgresql://postgres@" "postgresql://maria@" host_database ${database})
  set(ENV{PGPASSWORD} maria-cenario)
endif()

set(ENV{QT_QPA_PLATFORM} offscreen)
set(plugin)
if(DEFINED PLUGIN)
  set(plugin --plugin ${PLUGIN})
endif()
# -DLANGUAGE=N runs the host in that language (1 Portuguese, 2 Spanish, 3 English).
set(language)
if(DEFINED LANGUAGE)
  set(language --language ${LANGUAGE})
endif()
# -DPICTURES=DIR copies the approved pictures of DIR to approved/ in the working folder, where the
# scenario's `expect picture` steps find them.
if(DEFINED PICTURES)
  file(GLOB approved ${PICTURES}/*.png)
  if(approved)
    file(COPY ${approved} DESTINATION ${WORK}/approved)
  endif()
endif()
set(command ${HOST} --db ${host_database} ${plugin} ${language} --script ${SCRIPT})

string(REGEX MATCH "\n# *pos-sim:([^\n]*)" simulated "\n${text}")
if(simulated)
  if(NOT DEFINED POSSIM)
    message(FATAL_ERROR "the scenario needs pos-sim: run_scenario.cmake needs -DPOSSIM=...")
  endif()
  separate_arguments(registers UNIX_COMMAND "${CMAKE_MATCH_1}")
  if(NOT registers)
    message(FATAL_ERROR "the line \"# pos-sim:\" names no register")
  endif()
  set(simulator ${POSSIM})
  foreach(register IN LISTS registers)
    list(APPEND simulator --register ${register})
  endforeach()
  set(command bash ${CMAKE_CURRENT_LIST_DIR}/with_registers.sh ${SQL} ${database} ${simulator}
    -- ${command})
endif()

execute_process(COMMAND ${command}
  WORKING_DIRECTORY ${WORK}
  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
stop_cluster()
message("${out}${err}")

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
