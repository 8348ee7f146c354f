/*
  The suite's SQL dialect on PostgreSQL: the one-row table DUAL and the functions that the
  translated statements call, qualified by the schema virno_dialect. Each function means what
  the embedded engine's function of the same name means (engine/functions.cpp): characters,
  not bytes; no empty text, only NULL; the same date formats and the same errors.

  Errors raised here carry the server's code and text in their message, "ORA-01843: not a
  valid month", with SQLSTATE P0001.

  Run as the owner of the database; running it again changes nothing.
*/

CREATE SCHEMA IF NOT EXISTS virno_dialect;
GRANT USAGE ON SCHEMA virno_dialect TO PUBLIC;

CREATE TABLE IF NOT EXISTS virno_dialect.dual (dummy varchar(1) NOT NULL);
INSERT INTO virno_dialect.dual (dummy)
SELECT 'X' WHERE NOT EXISTS (SELECT 1 FROM virno_dialect.dual);
GRANT SELECT ON virno_dialect.dual TO PUBLIC;

-- Upper and lower case over all of Unicode, as the C.UTF-8 locale maps them.
CREATE COLLATION IF NOT EXISTS virno_dialect.unicode_case (provider = libc, locale = 'C.UTF-8');

-- ---------------------------------------------------------------------------------------------
-- Errors

CREATE OR REPLACE FUNCTION virno_dialect.fail(message text) RETURNS void
LANGUAGE plpgsql IMMUTABLE AS $$
BEGIN
  RAISE EXCEPTION USING MESSAGE = message, ERRCODE = 'P0001';
END $$;

-- ---------------------------------------------------------------------------------------------
-- The time of the statement, to the second.

CREATE OR REPLACE FUNCTION virno_dialect.sysdate() RETURNS timestamp(0)
LANGUAGE sql STABLE AS $$
  SELECT date_trunc('second', statement_timestamp()::timestamp)::timestamp(0)
$$;

-- ---------------------------------------------------------------------------------------------
-- A value as text: numbers without trailing zeros and without a zero before the point (".5"),
-- dates as YYYY-MM-DD HH24:MI:SS. NULL stays NULL.

CREATE OR REPLACE FUNCTION virno_dialect.str(v text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT v $$;

CREATE OR REPLACE FUNCTION virno_dialect.str(v numeric) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
  SELECT regexp_replace(trim_scale(v)::text, '^(-?)0\.', '\1.')
$$;

CREATE OR REPLACE FUNCTION virno_dialect.str(v integer) RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT v::text $$;

CREATE OR REPLACE FUNCTION virno_dialect.str(v bigint) RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT v::text $$;

CREATE OR REPLACE FUNCTION virno_dialect.str(v double precision) RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT virno_dialect.str(v::numeric) $$;

CREATE OR REPLACE FUNCTION virno_dialect.str(v timestamp) RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT to_char(v, 'YYYY-MM-DD HH24:MI:SS') $$;

-- ---------------------------------------------------------------------------------------------
-- A value as a number, for a comparison with a number: a text that is no number is greater
-- than every number, as the embedded engine orders a text after the numbers.

CREATE OR REPLACE FUNCTION virno_dialect.num(v numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE AS $$ SELECT v $$;

CREATE OR REPLACE FUNCTION virno_dialect.num(v text) RETURNS numeric
LANGUAGE plpgsql IMMUTABLE STRICT AS $$
BEGIN
  RETURN btrim(v, E' \t')::numeric;
EXCEPTION WHEN invalid_text_representation THEN
  RETURN 'Infinity'::numeric;
END $$;

-- ---------------------------------------------------------------------------------------------
-- Texts

CREATE OR REPLACE FUNCTION virno_dialect.concat(VARIADIC parts text[]) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
  SELECT NULLIF(array_to_string(parts, ''), '')
$$;

CREATE OR REPLACE FUNCTION virno_dialect.rpad(t text, width numeric, fill text DEFAULT ' ')
RETURNS text LANGUAGE sql IMMUTABLE STRICT AS $$
  SELECT NULLIF(pg_catalog.rpad(t, GREATEST(LEAST(trunc(width), 4000), 0)::integer, fill), '')
$$;

CREATE OR REPLACE FUNCTION virno_dialect.lpad(t text, width numeric, fill text DEFAULT ' ')
RETURNS text LANGUAGE sql IMMUTABLE STRICT AS $$
  SELECT NULLIF(pg_catalog.lpad(t, GREATEST(LEAST(trunc(width), 4000), 0)::integer, fill), '')
$$;

-- A count or a position as a whole number, held inside a bound no text reaches.
CREATE OR REPLACE FUNCTION virno_dialect.whole(n numeric) RETURNS bigint
LANGUAGE sql IMMUTABLE STRICT AS $$
  SELECT trunc(GREATEST(LEAST(n, 1e15), -1e15))::bigint
$$;

-- SUBSTR with a length of NULL meaning "to the end".
CREATE OR REPLACE FUNCTION virno_dialect.substr_to(t text, start numeric, len numeric)
RETURNS text LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
  size bigint := char_length(t);
  s bigint := virno_dialect.whole(start);
  l bigint;
BEGIN
  IF t IS NULL OR start IS NULL THEN RETURN NULL; END IF;
  IF s = 0 THEN s := 1; END IF;
  IF s < 0 THEN s := size + s + 1; END IF;
  IF s < 1 OR s > size THEN RETURN NULL; END IF;
  l := size - s + 1;
  IF len IS NOT NULL THEN l := LEAST(l, virno_dialect.whole(len)); END IF;
  IF l < 1 THEN RETURN NULL; END IF;
  RETURN pg_catalog.substr(t, s::integer, l::integer);
END $$;

CREATE OR REPLACE FUNCTION virno_dialect.substr(t text, start numeric) RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT virno_dialect.substr_to(t, start, NULL) $$;

CREATE OR REPLACE FUNCTION virno_dialect.substr(t text, start numeric, len numeric) RETURNS text
LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT virno_dialect.substr_to(t, start, len) $$;

CREATE OR REPLACE FUNCTION virno_dialect.instr(t text, search text, pos numeric DEFAULT 1,
                                               occurrence numeric DEFAULT 1)
RETURNS numeric LANGUAGE plpgsql IMMUTABLE STRICT AS $$
DECLARE
  size bigint := char_length(t);
  n bigint := char_length(search);
  p bigint := virno_dialect.whole(pos);
  o bigint := virno_dialect.whole(occurrence);
  at bigint;
  found bigint;
BEGIN
  IF p = 0 OR o < 1 THEN RETURN 0; END IF;
  IF p > 0 THEN
    at := p - 1;
    WHILE at < size LOOP
      found := strpos(pg_catalog.substr(t, (at + 1)::integer), search);
      EXIT WHEN found = 0;
      found := at + found - 1;
      o := o - 1;
      IF o = 0 THEN RETURN found + 1; END IF;
      at := found + 1;
    END LOOP;
  ELSE
    at := size + p;
    WHILE at >= 0 LOOP
      found := -1;
      FOR i IN REVERSE LEAST(at, size - n)..0 LOOP
        IF pg_catalog.substr(t, (i + 1)::integer, n::integer) = search THEN
          found := i;
          EXIT;
        END IF;
      END LOOP;
      EXIT WHEN found < 0;
      o := o - 1;
      IF o = 0 THEN RETURN found + 1; END IF;
      at := found - 1;
    END LOOP;
  END IF;
  RETURN 0;
END $$;

CREATE OR REPLACE FUNCTION virno_dialect.length(t text) RETURNS numeric
LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT char_length(t)::numeric $$;

CREATE OR REPLACE FUNCTION virno_dialect.length(b bytea) RETURNS numeric
LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT octet_length(b)::numeric $$;

CREATE OR REPLACE FUNCTION virno_dialect.upper(t text) RETURNS text
LANGUAGE sql IMMUTABLE STRICT AS $$
  SELECT pg_catalog.upper(t COLLATE virno_dialect.unicode_case)
$$;

CREATE OR REPLACE FUNCTION virno_dialect.lower(t text) RETURNS text
LANGUAGE sql IMMUTABLE STRICT AS $$
  SELECT pg_catalog.lower(t COLLATE virno_dialect.unicode_case)
$$;

CREATE OR REPLACE FUNCTION virno_dialect.trim(t text) RETURNS text
LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT NULLIF(pg_catalog.btrim(t, ' '), '') $$;

CREATE OR REPLACE FUNCTION virno_dialect.ltrim(t text, chars text DEFAULT ' ') RETURNS text
LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT NULLIF(pg_catalog.ltrim(t, chars), '') $$;

CREATE OR REPLACE FUNCTION virno_dialect.rtrim(t text, chars text DEFAULT ' ') RETURNS text
LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT NULLIF(pg_catalog.rtrim(t, chars), '') $$;

CREATE OR REPLACE FUNCTION virno_dialect.replace(t text, search text, replacement text DEFAULT NULL)
RETURNS text LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE
           WHEN t IS NULL THEN NULL
           WHEN search IS NULL THEN t
           ELSE NULLIF(pg_catalog.replace(t, search, COALESCE(replacement, '')), '')
         END
$$;

CREATE OR REPLACE FUNCTION virno_dialect.hextoraw(hex text) RETURNS bytea
LANGUAGE plpgsql IMMUTABLE STRICT AS $$
BEGIN
  IF hex !~ '^([0-9A-Fa-f]{2})*$' THEN
    PERFORM virno_dialect.fail('ORA-01465: invalid hex number');
  END IF;
  RETURN decode(hex, 'hex');
END $$;

-- ---------------------------------------------------------------------------------------------
-- Numbers

CREATE OR REPLACE FUNCTION virno_dialect.to_number(v numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE AS $$ SELECT v $$;

CREATE OR REPLACE FUNCTION virno_dialect.to_number(v text) RETURNS numeric
LANGUAGE plpgsql IMMUTABLE STRICT AS $$
BEGIN
  RETURN btrim(v, E' \t')::numeric;
EXCEPTION WHEN invalid_text_representation THEN
  PERFORM virno_dialect.fail('ORA-01722: invalid number');
END $$;

-- ---------------------------------------------------------------------------------------------
-- Dates

CREATE OR REPLACE FUNCTION virno_dialect.is_alnum(c text) RETURNS boolean
LANGUAGE sql IMMUTABLE STRICT AS $$
  SELECT c ~ '^[A-Za-z0-9]$' OR ascii(c) >= 128
$$;

-- The format element at position i of an upper-case format, longest first; NULL for none.
CREATE OR REPLACE FUNCTION virno_dialect.date_element(format text, i integer) RETURNS text
LANGUAGE sql IMMUTABLE STRICT AS $$
  SELECT CASE
           WHEN pg_catalog.substr(format, i, 4) IN ('YYYY', 'HH24', 'HH12')
             THEN pg_catalog.substr(format, i, 4)
           WHEN pg_catalog.substr(format, i, 2) IN ('YY', 'MM', 'DD', 'HH', 'MI', 'SS')
             THEN pg_catalog.substr(format, i, 2)
         END
$$;

-- A text in the stored form YYYY-MM-DD HH24:MI:SS as a date; NULL for any other text.
CREATE OR REPLACE FUNCTION virno_dialect.iso_date(v text) RETURNS timestamp(0)
LANGUAGE plpgsql IMMUTABLE STRICT AS $$
BEGIN
  IF v !~ '^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}$' THEN RETURN NULL; END IF;
  RETURN v::timestamp(0);
EXCEPTION WHEN others THEN
  RETURN NULL;
END $$;

CREATE OR REPLACE FUNCTION virno_dialect.format_date(d timestamp, format text) RETURNS text
LANGUAGE plpgsql IMMUTABLE STRICT AS $$
DECLARE
  f text := pg_catalog.upper(format COLLATE "C");
  n integer := char_length(format);
  i integer := 1;
  out text := '';
  e text;
  closing integer;
  hour12 integer;
BEGIN
  WHILE i <= n LOOP
    IF pg_catalog.substr(f, i, 1) = '"' THEN
      closing := strpos(pg_catalog.substr(format, i + 1), '"');
      IF closing = 0 THEN
        out := out || pg_catalog.substr(format, i + 1);
        EXIT;
      END IF;
      out := out || pg_catalog.substr(format, i + 1, closing - 1);
      i := i + closing + 1;
      CONTINUE;
    END IF;
    e := virno_dialect.date_element(f, i);
    IF e IS NULL THEN
      IF virno_dialect.is_alnum(pg_catalog.substr(f, i, 1)) THEN
        PERFORM virno_dialect.fail('ORA-01821: date format not recognized');
      END IF;
      out := out || pg_catalog.substr(format, i, 1);
      i := i + 1;
      CONTINUE;
    END IF;
    hour12 := extract(hour FROM d)::integer % 12;
    IF hour12 = 0 THEN hour12 := 12; END IF;
    out := out || CASE e
      WHEN 'YYYY' THEN pg_catalog.lpad(extract(year FROM d)::integer::text, 4, '0')
      WHEN 'YY' THEN pg_catalog.lpad((extract(year FROM d)::integer % 100)::text, 2, '0')
      WHEN 'MM' THEN pg_catalog.lpad(extract(month FROM d)::integer::text, 2, '0')
      WHEN 'DD' THEN pg_catalog.lpad(extract(day FROM d)::integer::text, 2, '0')
      WHEN 'HH24' THEN pg_catalog.lpad(extract(hour FROM d)::integer::text, 2, '0')
      WHEN 'MI' THEN pg_catalog.lpad(extract(minute FROM d)::integer::text, 2, '0')
      WHEN 'SS' THEN pg_catalog.lpad(floor(extract(second FROM d))::integer::text, 2, '0')
      ELSE pg_catalog.lpad(hour12::text, 2, '0')
    END;
    i := i + char_length(e);
  END LOOP;
  RETURN NULLIF(out, '');
END $$;

-- TO_DATE of a text by a format: a value may stop early, the rest taking the defaults (this
-- month's first day at midnight); any run of separators matches any separator.
CREATE OR REPLACE FUNCTION virno_dialect.parse_date(v text, format text) RETURNS timestamp(0)
LANGUAGE plpgsql STABLE AS $$
DECLARE
  f text := pg_catalog.upper(COALESCE(NULLIF(format, ''), 'DD/MM/YYYY HH24:MI:SS') COLLATE "C");
  flen integer := char_length(f);
  len integer := char_length(v);
  now timestamp := statement_timestamp()::timestamp;
  y integer := extract(year FROM now)::integer;
  mo integer := extract(month FROM now)::integer;
  d integer := 1;
  h integer := 0;
  mi integer := 0;
  s integer := 0;
  fi integer := 1;
  pos integer := 1;
  e text;
  width integer;
  number integer;
  digits integer;
BEGIN
  WHILE fi <= flen LOOP
    e := virno_dialect.date_element(f, fi);
    IF e IS NULL THEN
      IF virno_dialect.is_alnum(pg_catalog.substr(f, fi, 1)) THEN
        PERFORM virno_dialect.fail('ORA-01821: date format not recognized');
      END IF;
      WHILE pos <= len AND NOT virno_dialect.is_alnum(pg_catalog.substr(v, pos, 1)) LOOP
        pos := pos + 1;
      END LOOP;
      WHILE fi <= flen AND virno_dialect.date_element(f, fi) IS NULL
            AND NOT virno_dialect.is_alnum(pg_catalog.substr(f, fi, 1)) LOOP
        fi := fi + 1;
      END LOOP;
      CONTINUE;
    END IF;
    fi := fi + char_length(e);
    WHILE pos <= len AND NOT virno_dialect.is_alnum(pg_catalog.substr(v, pos, 1)) LOOP
      pos := pos + 1;
    END LOOP;
    EXIT WHEN pos > len;
    width := CASE WHEN e = 'YYYY' THEN 4 ELSE 2 END;
    number := 0;
    digits := 0;
    WHILE pos <= len AND digits < width AND pg_catalog.substr(v, pos, 1) ~ '^[0-9]$' LOOP
      number := number * 10 + ascii(pg_catalog.substr(v, pos, 1)) - 48;
      pos := pos + 1;
      digits := digits + 1;
    END LOOP;
    IF digits = 0 THEN
      PERFORM virno_dialect.fail(
        'ORA-01858: a non-numeric character was found where a numeric was expected');
    END IF;
    CASE e
      WHEN 'YYYY' THEN y := number;
      WHEN 'YY' THEN y := extract(year FROM now)::integer / 100 * 100 + number;
      WHEN 'MM' THEN mo := number;
      WHEN 'DD' THEN d := number;
      WHEN 'MI' THEN mi := number;
      WHEN 'SS' THEN s := number;
      ELSE h := number;
    END CASE;
    IF e = 'MM' AND (number < 1 OR number > 12) THEN
      PERFORM virno_dialect.fail('ORA-01843: not a valid month');
    END IF;
    IF e IN ('HH', 'HH12') AND (number < 1 OR number > 12) THEN
      PERFORM virno_dialect.fail('ORA-01849: hour must be between 1 and 12');
    END IF;
  END LOOP;
  WHILE pos <= len AND NOT virno_dialect.is_alnum(pg_catalog.substr(v, pos, 1)) LOOP
    pos := pos + 1;
  END LOOP;
  IF pos <= len THEN
    PERFORM virno_dialect.fail(
      'ORA-01830: date format picture ends before converting entire input string');
  END IF;
  IF y < 1 OR y > 9999 THEN
    PERFORM virno_dialect.fail(
      'ORA-01841: (full) year must be between -4713 and +9999, and not be 0');
  END IF;
  IF d < 1 OR d > extract(day FROM make_date(y, mo, 1) + interval '1 month - 1 day') THEN
    PERFORM virno_dialect.fail('ORA-01847: day of month must be between 1 and last day of month');
  END IF;
  IF h > 23 THEN PERFORM virno_dialect.fail('ORA-01850: hour must be between 0 and 23'); END IF;
  IF mi > 59 THEN PERFORM virno_dialect.fail('ORA-01851: minutes must be between 0 and 59'); END IF;
  IF s > 59 THEN PERFORM virno_dialect.fail('ORA-01852: seconds must be between 0 and 59'); END IF;
  RETURN make_timestamp(y, mo, d, h, mi, s);
END $$;

CREATE OR REPLACE FUNCTION virno_dialect.to_date(v timestamp, format text DEFAULT NULL)
RETURNS timestamp(0) LANGUAGE sql IMMUTABLE AS $$ SELECT v::timestamp(0) $$;

CREATE OR REPLACE FUNCTION virno_dialect.to_date(v text, format text DEFAULT NULL)
RETURNS timestamp(0) LANGUAGE sql STABLE AS $$
  SELECT CASE
           WHEN v IS NULL THEN NULL
           ELSE COALESCE(virno_dialect.iso_date(v), virno_dialect.parse_date(v, format))
         END
$$;

CREATE OR REPLACE FUNCTION virno_dialect.format_number(v numeric, format text) RETURNS text
LANGUAGE plpgsql IMMUTABLE STRICT AS $$
BEGIN
  IF pg_catalog.upper(format COLLATE "C") !~ '^(FM)?[90.D,G]*$' THEN
    PERFORM virno_dialect.fail('ORA-01481: invalid number format model');
  END IF;
  RETURN pg_catalog.to_char(v, format);
END $$;

CREATE OR REPLACE FUNCTION virno_dialect.to_char(v timestamp, format text DEFAULT NULL)
RETURNS text LANGUAGE sql IMMUTABLE AS $$
  SELECT virno_dialect.format_date(v, COALESCE(NULLIF(format, ''), 'DD/MM/YYYY'))
$$;

CREATE OR REPLACE FUNCTION virno_dialect.to_char(v numeric, format text DEFAULT NULL)
RETURNS text LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE
           WHEN format IS NULL OR format = '' THEN virno_dialect.str(v)
           ELSE virno_dialect.format_number(v, format)
         END
$$;

CREATE OR REPLACE FUNCTION virno_dialect.to_char(v text, format text DEFAULT NULL)
RETURNS text LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE
           WHEN virno_dialect.iso_date(v) IS NOT NULL
             THEN virno_dialect.to_char(virno_dialect.iso_date(v), format)
           ELSE v
         END
$$;

CREATE OR REPLACE FUNCTION virno_dialect.trunc(v timestamp, unit text DEFAULT 'DD')
RETURNS timestamp(0) LANGUAGE plpgsql IMMUTABLE STRICT AS $$
DECLARE
  u text := pg_catalog.upper(unit COLLATE "C");
BEGIN
  IF u IN ('DD', 'DDD', 'J') THEN RETURN date_trunc('day', v); END IF;
  IF u IN ('MM', 'MON', 'MONTH') THEN RETURN date_trunc('month', v); END IF;
  IF u IN ('YYYY', 'YEAR', 'YY', 'Y') THEN RETURN date_trunc('year', v); END IF;
  PERFORM virno_dialect.fail('ORA-01821: date format not recognized');
  RETURN NULL;
END $$;

CREATE OR REPLACE FUNCTION virno_dialect.trunc(v numeric, places numeric DEFAULT 0)
RETURNS numeric LANGUAGE sql IMMUTABLE STRICT AS $$
  SELECT pg_catalog.trunc(v, GREATEST(LEAST(trunc(places), 1000), -1000)::integer)
$$;

CREATE OR REPLACE FUNCTION virno_dialect.trunc(v text, unit text DEFAULT NULL)
RETURNS numeric LANGUAGE sql STABLE AS $$
  SELECT virno_dialect.trunc(virno_dialect.to_number(v), COALESCE(virno_dialect.to_number(unit), 0))
$$;
