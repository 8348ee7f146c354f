/*
  VIRNO suite database: the stored routines on a PostgreSQL server.

  The same routines the embedded engine runs in code (suitedb/routines.cpp),
  with the same results. Run by the database owner after the schema exists
  (the SQL-language functions are checked against their tables when they are
  created); running it again replaces every routine and keeps their grants.
  The whole text is one script for the simple query protocol.

  Names: Oracle SCHEMA.PACKAGE.ROUTINE is the function schema.package$routine,
  SCHEMA.ROUTINE is schema.routine; a procedure is a function returning void.

  Session: the current company is the setting virno.empresa (unset: 0); the
  user is session_user with its letters a to z raised, as the rows of
  VIRNO.USUARIO_PERMISSAO keep it. Text results are never '' but NULL, as on
  the suite's own server. Every name is schema qualified, so no routine
  depends on the caller's search_path.

  Rights: the routines run with the caller's rights, except the two of the
  inconsistency record, which write a table their callers may not write:
  those run as the owner with a fixed search_path, and only the roles that
  scripts/server-roles.sql names may run them.
*/

-- The schemas of the routines, made when missing (virno_mat holds no table), without the
-- notice CREATE SCHEMA IF NOT EXISTS sends the client.
DO $$
DECLARE
  v_schema text;
BEGIN
  FOREACH v_schema IN ARRAY ARRAY['virno', 'virno_fis', 'virno_mat'] LOOP
    IF NOT EXISTS (SELECT 1 FROM pg_namespace WHERE nspname = v_schema) THEN
      EXECUTE format('CREATE SCHEMA %I', v_schema);
    END IF;
  END LOOP;
END
$$;


/* ==========================================================================
   VIRNO.PKG_VIRNO: session user, permissions and current company
   ========================================================================== */

-- The session user as VIRNO.USUARIO_PERMISSAO names it: only a to z are raised, so that a name
-- compares the same whatever the database's collation.
CREATE OR REPLACE FUNCTION virno.pkg_virno$get_usuario() RETURNS varchar
LANGUAGE sql STABLE PARALLEL SAFE AS $$
  SELECT translate(session_user::text, 'abcdefghijklmnopqrstuvwxyz',
                   'ABCDEFGHIJKLMNOPQRSTUVWXYZ')::varchar
$$;

-- The permission flags of the session user: 1 forbids; NULL for a user without a row, which
-- allows.
CREATE OR REPLACE FUNCTION virno.pkg_virno$get_no_insert() RETURNS numeric
LANGUAGE sql STABLE PARALLEL SAFE AS $$
  SELECT p.no_insert FROM virno.usuario_permissao p
   WHERE p.usuario = virno.pkg_virno$get_usuario()
$$;

CREATE OR REPLACE FUNCTION virno.pkg_virno$get_no_update() RETURNS numeric
LANGUAGE sql STABLE PARALLEL SAFE AS $$
  SELECT p.no_update FROM virno.usuario_permissao p
   WHERE p.usuario = virno.pkg_virno$get_usuario()
$$;

CREATE OR REPLACE FUNCTION virno.pkg_virno$get_no_delete() RETURNS numeric
LANGUAGE sql STABLE PARALLEL SAFE AS $$
  SELECT p.no_delete FROM virno.usuario_permissao p
   WHERE p.usuario = virno.pkg_virno$get_usuario()
$$;

-- The company the session works for. A setting never set reads as NULL, and one set only for a
-- transaction that has ended reads as ''; both are company 0 (all companies).
CREATE OR REPLACE FUNCTION virno.pkg_virno$get_empresa() RETURNS numeric
LANGUAGE sql STABLE PARALLEL SAFE AS $$
  SELECT coalesce(nullif(current_setting('virno.empresa', true), '')::numeric, 0)
$$;

-- Sets the session's company (rounded to a whole code; NULL is 0), as the host does at log-in.
-- Kept for the session, as a session's SET is: a transaction rolled back takes it back too.
CREATE OR REPLACE FUNCTION virno.pkg_virno$set_empresa(p_empresa numeric) RETURNS void
LANGUAGE plpgsql VOLATILE AS $$
BEGIN
  PERFORM set_config('virno.empresa', coalesce(round(p_empresa), 0)::text, false);
END
$$;


/* ==========================================================================
   VIRNO.PKG_ERRO: the user's text of a raw error
   ========================================================================== */

-- The message of the first pattern, by PRIORIDADE (NULL last) and then by id, that occurs in
-- the raw text, compared case by case; without one, the raw text itself. A pattern or message
-- that is '' counts as absent, as the suite's server cannot store one.
CREATE OR REPLACE FUNCTION virno.pkg_erro$mensagem_erro(p_erro varchar) RETURNS varchar
LANGUAGE sql STABLE PARALLEL SAFE AS $$
  SELECT CASE WHEN p_erro = '' THEN NULL
              ELSE coalesce((SELECT m.mensagem FROM virno.erro_mensagem m
                              WHERE m.padrao <> '' AND m.mensagem <> ''
                                AND strpos(p_erro, m.padrao) > 0
                              ORDER BY m.prioridade NULLS LAST, m.id_erro_mensagem
                              LIMIT 1),
                            p_erro)
         END
$$;


/* ==========================================================================
   VIRNO_MAT.CNPJ: check digits of a CNPJ as typed
   ========================================================================== */

-- 'S' when the CNPJ has valid check digits, else 'N' (NULL included). Mask characters . / - and
-- blanks are skipped; any other character but a letter or digit makes it invalid. The twelve
-- base characters may be digits or letters (the alphanumeric CNPJ), each counting as its code
-- minus 48; the two check characters are digits.
CREATE OR REPLACE FUNCTION virno_mat.cnpj(p_cnpj varchar) RETURNS varchar
LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
DECLARE
  v_codes int[] := '{}';
  v_code int;
  v_first_weights constant int[] := '{5,4,3,2,9,8,7,6,5,4,3,2}';
  v_second_weights constant int[] := '{6,5,4,3,2,9,8,7,6,5,4,3,2}';
  v_sum int;
  v_first int;
  v_second int;
BEGIN
  IF p_cnpj IS NULL THEN
    RETURN 'N';
  END IF;
  FOR i IN 1 .. length(p_cnpj) LOOP
    v_code := ascii(substr(p_cnpj, i, 1));
    IF v_code BETWEEN 97 AND 122 THEN
      v_code := v_code - 32;
    END IF;
    IF v_code BETWEEN 48 AND 57 OR v_code BETWEEN 65 AND 90 THEN
      v_codes := v_codes || (v_code - 48);
    ELSIF v_code NOT IN (46, 47, 45, 32) THEN
      RETURN 'N';
    END IF;
  END LOOP;
  IF cardinality(v_codes) <> 14 OR v_codes[13] NOT BETWEEN 0 AND 9
     OR v_codes[14] NOT BETWEEN 0 AND 9 THEN
    RETURN 'N';
  END IF;
  v_sum := 0;
  FOR i IN 1 .. 12 LOOP
    v_sum := v_sum + v_codes[i] * v_first_weights[i];
  END LOOP;
  v_first := CASE WHEN v_sum % 11 < 2 THEN 0 ELSE 11 - v_sum % 11 END;
  v_sum := v_first * v_second_weights[13];
  FOR i IN 1 .. 12 LOOP
    v_sum := v_sum + v_codes[i] * v_second_weights[i];
  END LOOP;
  v_second := CASE WHEN v_sum % 11 < 2 THEN 0 ELSE 11 - v_sum % 11 END;
  RETURN CASE WHEN v_codes[13] = v_first AND v_codes[14] = v_second THEN 'S' ELSE 'N' END;
END
$$;


/* ==========================================================================
   VIRNO_FIS.PKG_INCONSISTENCIA_CONTABIL: the inconsistency record
   ========================================================================== */

-- Records the pending accounting problems of the session's company (of all companies for
-- company 0 or less), in the order of their date and id, each under a new key. Runs as the
-- owner: a user who may not write the record, nor read the pending problems, still sees them.
CREATE OR REPLACE FUNCTION virno_fis.pkg_inconsistencia_contabil$grava_inconsistencia()
RETURNS void
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  v_empresa numeric := virno.pkg_virno$get_empresa();
  v_pendente record;
BEGIN
  FOR v_pendente IN
    SELECT p.codigo_empresa, p.data, p.chave, p.especie, p.documento, p.descricao_erro
      FROM virno_fis.contabilizacao_pendente p
     WHERE v_empresa <= 0 OR p.codigo_empresa = v_empresa
     ORDER BY p.data, p.id_contabilizacao_pendente
  LOOP
    INSERT INTO virno_fis.inconsistencia_contabilizacao
      (id_inconsistencia, codigo_empresa, data, chave, especie, documento, descricao_erro)
    VALUES (nextval('virno_fis.sq_inconsistencia_contab'), v_pendente.codigo_empresa,
            v_pendente.data, v_pendente.chave, nullif(v_pendente.especie, ''),
            nullif(v_pendente.documento, ''), nullif(v_pendente.descricao_erro, ''));
  END LOOP;
END
$$;

-- Empties the record once the inconsistency window has shown it.
CREATE OR REPLACE FUNCTION virno_fis.pkg_inconsistencia_contabil$zera_inconsistencia()
RETURNS void
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  DELETE FROM virno_fis.inconsistencia_contabilizacao;
END
$$;

-- Every role may run a function unless told otherwise; these two only by the roles granted.
REVOKE ALL ON FUNCTION virno_fis.pkg_inconsistencia_contabil$grava_inconsistencia() FROM PUBLIC;
REVOKE ALL ON FUNCTION virno_fis.pkg_inconsistencia_contabil$zera_inconsistencia() FROM PUBLIC;
