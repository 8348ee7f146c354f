# virno-host's command line: what it says and how it exits when something is missing.
foreach(variable HOST SQL WORK)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "host_command_line.cmake needs -D${variable}=...")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(database ${WORK}/demo.db)
execute_process(COMMAND ${SQL} --new-demo ${database} RESULT_VARIABLE code ERROR_VARIABLE err)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "cannot make the demo database: ${err}")
endif()
file(WRITE ${WORK}/close.vsc "open modal\nclose\n")

# Runs the host without a display; checks the exit code and that stderr holds `says`.
function(check name expected_code says)
  execute_process(COMMAND ${HOST} ${ARGN} WORKING_DIRECTORY ${WORK}
    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT code EQUAL expected_code)
    message(FATAL_ERROR "${name}: exit code ${code}, not ${expected_code}:\n${out}${err}")
  endif()
  string(FIND "${err}" "${says}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${name}: stderr lacks \"${says}\":\n${err}")
  endif()
  set(stderr "${err}" PARENT_SCOPE)
endfunction()

unset(ENV{DISPLAY})
unset(ENV{WAYLAND_DISPLAY})
unset(ENV{QT_QPA_PLATFORM})

check("no display" 2 "xvfb-run virno-host" --db ${database})
string(REGEX MATCHALL "\n" breaks "${stderr}")
list(LENGTH breaks count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "no display: ${count} lines, not one:\n${stderr}")
endif()

check("missing database" 1 "there is no database file ${WORK}/none.db"
  --db ${WORK}/none.db --script ${WORK}/close.vsc)
if(EXISTS ${WORK}/none.db)
  message(FATAL_ERROR "missing database: a new file was made")
endif()

# A server's address: a password in it is refused before anything is sent (and not repeated),
# and a server that is not there is told, without a window.
check("password in the address" 2 "--db takes no password"
  --db postgresql://maria:segredo-123@localhost/virno --script ${WORK}/close.vsc)
string(FIND "${stderr}" "segredo-123" shown)
if(NOT shown EQUAL -1)
  message(FATAL_ERROR "password in the address: stderr repeats the password:\n${stderr}")
endif()
file(MAKE_DIRECTORY ${WORK}/no_server)
string(REPLACE "/" "%2F" socket_folder "${WORK}/no_server")
check("no server" 1 "ORA-12541"
  --db postgresql://maria@${socket_folder}:5432/virno --script ${WORK}/close.vsc)

file(WRITE ${WORK}/bad.vsc "open modal\nclik B_Novo\nclose\n")
check("bad script" 2 "${WORK}/bad.vsc:2: unknown step \"clik\"" --db ${database} --script ${WORK}/bad.vsc)

check("missing plug-in" 1 "cannot load the plug-in ${WORK}/none.so"
  --db ${database} --plugin ${WORK}/none.so --script ${WORK}/close.vsc)

# Without a display, a picture is taken on the offscreen platform.
check("screenshot" 0 "" --db ${database} --screenshot ${WORK}/shot.png)
file(READ ${WORK}/shot.png signature LIMIT 8 HEX)
if(NOT signature STREQUAL "89504e470d0a1a0a")
  message(FATAL_ERROR "screenshot: ${WORK}/shot.png is no PNG file (${signature})")
endif()
