-- The suite's roles on a PostgreSQL server, and its users' logins.
--
-- Run with psql by the database's owner (a role with CREATEROLE, since roles belong to the whole
-- server), after the schema and suitedb/sql/postgres_routines.sql are in place:
--
--   psql -d virno -f scripts/server-roles.sql
--       makes (or brings up to date) the two group roles and their rights in this database;
--   psql -d virno -v usuario=maria -v grupo=virno_consulta -f scripts/server-roles.sql
--       also makes the login role maria (if new) a member of the group virno_consulta;
--   psql -d virno -c '\password maria'
--       then sets maria's password, typed at the prompt: never on a command line, where other
--       users of the machine and the shell's history would see it.
--
-- The groups:
--   virno_usuario   a back-office user: reads every table and view of the suite's schemas,
--                   writes the payment-method catalogue VIRNO_PDV.FORMA_PAGAMENTO, takes keys
--                   from the sequences and runs every routine. The inconsistency record
--                   (VIRNO_FIS.INCONSISTENCIA_CONTABILIZACAO) is filled only through its
--                   routine, which runs as the owner; the user may empty it, as the error
--                   window does after zera_inconsistencia.
--   virno_consulta  looks only: reads the catalogue, the lookups of its windows and the tables
--                   the catalogue window reads before it opens a record (the companies, the
--                   registers and their cash sessions), and runs the routines that only read.
--                   It writes nothing: the server refuses its changes (ORA-01031 in the error
--                   window), whatever the windows offer.
-- A login needs no USUARIO_PERMISSAO row (a user without one has every button of the windows);
-- a row set on purpose for a user is left as it is.
--
-- Tables, views, sequences and routines that the owner adds later to the suite's schemas are
-- granted to virno_usuario as these are (default privileges of the role running this script).
-- Running the script again changes nothing that is already in place.

\set ON_ERROR_STOP on

-- The group roles, made once for the whole server.
DO $$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'virno_usuario') THEN
    CREATE ROLE virno_usuario NOLOGIN;
  END IF;
  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'virno_consulta') THEN
    CREATE ROLE virno_consulta NOLOGIN;
  END IF;
END
$$;

-- Rights in this database. Only the suite's schemas that exist here are named, so that the
-- script also serves a database without the dialect's helper functions (virno_dialect).
DO $$
DECLARE
  v_schema text;
  v_all_schemas constant text[] :=
    ARRAY['virno', 'virno_pdv', 'virno_fin', 'virno_fis', 'virno_mat', 'virno_dialect'];
  -- What virno_consulta reads: the catalogue, its lookups, and what the catalogue window reads
  -- before it opens a record.
  v_consulta_tables constant text[] := ARRAY[
    'virno_pdv.forma_pagamento',
    'virno_fin.especie_cobranca', 'virno_fin.tipo_baixa', 'virno_fin.historico_bancario',
    'virno_fin.especie_movimento', 'virno_fin.meio_pagamento_nfe',
    'virno_fin.v_meio_pagamento_nfe',
    'virno.config_virno', 'virno.usuario_permissao', 'virno.erro_mensagem',
    'virno_fis.empresa',
    'virno_pdv.parametro_empresa', 'virno_pdv.pdv', 'virno_pdv.abertura',
    'virno_pdv.fechamento', 'virno_pdv.cupom', 'virno_pdv.fila_recepcao_fechamento'];
  -- The routines that only read, and the one the host calls at log-in to set the company.
  v_consulta_routines constant text[] := ARRAY[
    'virno.pkg_virno$get_no_insert()', 'virno.pkg_virno$get_no_update()',
    'virno.pkg_virno$get_no_delete()', 'virno.pkg_virno$get_empresa()',
    'virno.pkg_virno$get_usuario()', 'virno.pkg_virno$set_empresa(numeric)',
    'virno.pkg_erro$mensagem_erro(varchar)', 'virno_mat.cnpj(varchar)'];
  v_name text;
BEGIN
  FOREACH v_schema IN ARRAY v_all_schemas LOOP
    CONTINUE WHEN NOT EXISTS (SELECT 1 FROM pg_namespace WHERE nspname = v_schema);
    EXECUTE format('GRANT USAGE ON SCHEMA %I TO virno_usuario, virno_consulta', v_schema);
    EXECUTE format('GRANT SELECT ON ALL TABLES IN SCHEMA %I TO virno_usuario', v_schema);
    EXECUTE format('GRANT USAGE, SELECT ON ALL SEQUENCES IN SCHEMA %I TO virno_usuario',
                   v_schema);
    EXECUTE format('GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA %I TO virno_usuario', v_schema);
    EXECUTE format('ALTER DEFAULT PRIVILEGES IN SCHEMA %I GRANT SELECT ON TABLES TO virno_usuario',
                   v_schema);
    EXECUTE format('ALTER DEFAULT PRIVILEGES IN SCHEMA %I '
                   'GRANT USAGE, SELECT ON SEQUENCES TO virno_usuario', v_schema);
    EXECUTE format('ALTER DEFAULT PRIVILEGES IN SCHEMA %I '
                   'GRANT EXECUTE ON FUNCTIONS TO virno_usuario', v_schema);
  END LOOP;
  -- The helper functions of the dialect serve every statement, so both groups run them.
  IF EXISTS (SELECT 1 FROM pg_namespace WHERE nspname = 'virno_dialect') THEN
    GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA virno_dialect TO virno_consulta;
    ALTER DEFAULT PRIVILEGES IN SCHEMA virno_dialect
      GRANT EXECUTE ON FUNCTIONS TO virno_consulta;
  END IF;

  GRANT INSERT, UPDATE, DELETE ON virno_pdv.forma_pagamento TO virno_usuario;
  -- The error window empties the inconsistency record itself after zera_inconsistencia.
  IF to_regclass('virno_fis.inconsistencia_contabilizacao') IS NOT NULL THEN
    GRANT DELETE ON virno_fis.inconsistencia_contabilizacao TO virno_usuario;
  END IF;

  FOREACH v_name IN ARRAY v_consulta_tables LOOP
    CONTINUE WHEN to_regclass(v_name) IS NULL;
    EXECUTE format('GRANT SELECT ON %s TO virno_consulta', v_name);
  END LOOP;
  FOREACH v_name IN ARRAY v_consulta_routines LOOP
    EXECUTE format('GRANT EXECUTE ON FUNCTION %s TO virno_consulta', v_name);
  END LOOP;
END
$$;

-- A login role in a group, when psql was given -v usuario=NAME -v grupo=GROUP.
\if :{?usuario}
  \if :{?grupo}
  \else
    DO $$ BEGIN RAISE EXCEPTION 'with -v usuario=NAME give -v grupo=virno_usuario or -v grupo=virno_consulta'; END $$;
  \endif
  SELECT :'grupo' IN ('virno_usuario', 'virno_consulta') AS grupo_conhecido,
         NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = :'usuario') AS usuario_novo
  \gset
  \if :grupo_conhecido
  \else
    DO $$ BEGIN RAISE EXCEPTION 'the group (-v grupo) must be virno_usuario or virno_consulta'; END $$;
  \endif
  \if :usuario_novo
    CREATE ROLE :"usuario" LOGIN;
  \endif
  GRANT :"grupo" TO :"usuario";
\endif
