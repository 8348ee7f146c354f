# The SQL shell as a maintainer uses it: a new demo database, one statement from the command line,
# statements from standard input, and a failing statement.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(db "${WORK}/demo.db")

function(expect_contains text needle)
  string(FIND "${text}" "${needle}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "expected to find [${needle}] in:\n${text}")
  endif()
endfunction()

execute_process(COMMAND "${SHELL}" --new-demo "${db}" RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "--new-demo failed: ${err}")
endif()
execute_process(COMMAND "${SHELL}" --new-demo "${db}" RESULT_VARIABLE rc ERROR_QUIET)
if(rc EQUAL 0)
  message(FATAL_ERROR "--new-demo overwrote an existing file")
endif()

execute_process(
  COMMAND "${SHELL}" "${db}" "select codigo_forma_pagamento, descricao from virno_pdv.forma_pagamento where codigo_forma_pagamento <= 2 order by 1"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "CODIGO_FORMA_PAGAMENTO\tDESCRICAO\n1\tDinheiro\n2\tCheque\n")
  message(FATAL_ERROR "unexpected output (${rc}):\n${out}")
endif()

file(WRITE "${WORK}/input.sql" "UPDATE VIRNO_PDV.FORMA_PAGAMENTO\n   SET DESCRICAO = 'Espécie'\n WHERE CODIGO_FORMA_PAGAMENTO = 1;\nSELECT DESCRICAO FROM VIRNO_PDV.FORMA_PAGAMENTO WHERE CODIGO_FORMA_PAGAMENTO = 1\n/\n")
execute_process(COMMAND "${SHELL}" "${db}" INPUT_FILE "${WORK}/input.sql"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "script failed: ${err}")
endif()
expect_contains("${out}" "DESCRICAO\nEspécie\n")
expect_contains("${err}" "1 row(s) changed.")

execute_process(COMMAND "${SHELL}" "${db}" "select * from virno_pdv.nao_existe"
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(rc EQUAL 0)
  message(FATAL_ERROR "a failing statement exited 0")
endif()
expect_contains("${err}" "ORA-00942: table or view does not exist")

execute_process(COMMAND "${SHELL}" "${WORK}/nao_existe.db" "select 1 from dual"
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(rc EQUAL 0 OR EXISTS "${WORK}/nao_existe.db")
  message(FATAL_ERROR "a missing database was opened or created")
endif()

# A script line of a megabyte with a "/" every other character splits in one pass: the statement
# on it fails as too deep, and the statement after it still runs.
string(REPEAT "/1" 500000 chain)
file(WRITE "${WORK}/long.sql" "SELECT 1${chain} FROM DUAL\n/\nSELECT 2 AS DOIS FROM DUAL\n/\n")
execute_process(COMMAND "${SHELL}" "${db}" INPUT_FILE "${WORK}/long.sql"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0)
  message(FATAL_ERROR "a statement nested too deep exited 0")
endif()
string(SUBSTRING "${err}" 0 200 errStart)
expect_contains("${errStart}" "ORA-03095: expression level is too deep")
expect_contains("${out}" "DOIS\n2\n")

# Statements from standard input run as they are read: one longer than the engine takes is
# refused without being kept (a ";" inside its literal does not end it), and the next one runs.
string(REPEAT "x;" 600000 filler)
file(WRITE "${WORK}/overlong.sql" "SELECT '${filler}' FROM DUAL;\nSELECT 3 AS TRES FROM DUAL;\n")
execute_process(COMMAND "${SHELL}" "${db}" INPUT_FILE "${WORK}/overlong.sql"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0)
  message(FATAL_ERROR "an over-long statement exited 0")
endif()
expect_contains("${err}" "ORA-64621: SQL statement length (1200020) exceeds maximum allowed length (1048576)")
if(NOT out STREQUAL "TRES\n3\n")
  message(FATAL_ERROR "unexpected output after the over-long statement:\n${out}")
endif()

# A statement past --timeout is cancelled; the next one still runs.
file(WRITE "${WORK}/endless.sql"
  "WITH T(N) AS (SELECT 1 FROM DUAL UNION ALL SELECT N + 1 FROM T) SELECT COUNT(*) AS N FROM T;\n"
  "SELECT 4 AS QUATRO FROM DUAL;\n")
execute_process(COMMAND "${SHELL}" --timeout 1 "${db}" INPUT_FILE "${WORK}/endless.sql"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0)
  message(FATAL_ERROR "a cancelled statement exited 0")
endif()
expect_contains("${err}" "ORA-01013: user requested cancel of current operation")
expect_contains("${out}" "QUATRO\n4\n")

foreach(wrong "0" "x" "")
  execute_process(COMMAND "${SHELL}" --timeout "${wrong}" "${db}" "SELECT 1 FROM DUAL"
                  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
  if(NOT rc EQUAL 2)
    message(FATAL_ERROR "--timeout '${wrong}' was taken (${rc})")
  endif()
endforeach()
