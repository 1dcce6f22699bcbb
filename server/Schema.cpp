#include "server/Schema.h"

namespace quorb::server {

const char* const kSchema = R"sql(
SELECT pg_advisory_lock(7321);

CREATE TABLE IF NOT EXISTS quorb_record(
  path text COLLATE "C" PRIMARY KEY,
  parent text COLLATE "C" NOT NULL,
  value jsonb NOT NULL);
-- The children that queries may ask for; a query on any other child is refused, never scanned.
CREATE INDEX IF NOT EXISTS quorb_record_tag ON quorb_record (parent, (value->'tag'));
CREATE INDEX IF NOT EXISTS quorb_record_aliases ON quorb_record (parent, (value->'aliases'));
CREATE INDEX IF NOT EXISTS quorb_record_owner ON quorb_record (parent, (value->'ownerKey'));
CREATE INDEX IF NOT EXISTS quorb_record_user ON quorb_record (parent, (value->'userObjectId'));
CREATE INDEX IF NOT EXISTS quorb_record_country ON quorb_record (parent, (value->'country'));
-- One tag per name.
CREATE UNIQUE INDEX IF NOT EXISTS quorb_tag_name ON quorb_record ((value->'tag'))
  WHERE parent = '/tags';

-- Increments already counted, by idempotency key.
CREATE TABLE IF NOT EXISTS quorb_increment(
  key text PRIMARY KEY, result jsonb NOT NULL, at timestamptz NOT NULL DEFAULT now());

CREATE TABLE IF NOT EXISTS quorb_secret(
  id int PRIMARY KEY CHECK (id = 1), secret text NOT NULL);
CREATE TABLE IF NOT EXISTS quorb_refresh(
  hash text PRIMARY KEY, uid text NOT NULL, provider text NOT NULL, account text NOT NULL,
  profile jsonb NOT NULL, expires timestamptz NOT NULL);
CREATE TABLE IF NOT EXISTS quorb_object(
  path text COLLATE "C" PRIMARY KEY, content_type text NOT NULL, bytes bytea NOT NULL,
  updated_ms bigint NOT NULL);
CREATE TABLE IF NOT EXISTS quorb_config(key text PRIMARY KEY, value jsonb NOT NULL);
CREATE TABLE IF NOT EXISTS quorb_event(
  id bigserial PRIMARY KEY, at_ms bigint NOT NULL, session text NOT NULL, uid text,
  name text NOT NULL, params jsonb NOT NULL);

-- doc with val at keys (NULL removes); maps left empty disappear. NULL is no node.
CREATE OR REPLACE FUNCTION quorb_set_in(doc jsonb, keys text[], val jsonb) RETURNS jsonb
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE base jsonb; child jsonb;
BEGIN
  IF coalesce(array_length(keys, 1), 0) = 0 THEN RETURN val; END IF;
  IF jsonb_typeof(doc) = 'object' THEN base := doc; ELSE base := '{}'::jsonb; END IF;
  child := quorb_set_in(base -> keys[1], keys[2:], val);
  IF child IS NULL THEN base := base - keys[1];
  ELSE base := base || jsonb_build_object(keys[1], child); END IF;
  IF base = '{}'::jsonb THEN RETURN NULL; END IF;
  RETURN base;
END $$;

-- A tag as written by its owner keeps its stored counters: they only rise through increments.
-- A counter that is new (a new tag, a new link) starts at 0.
CREATE OR REPLACE FUNCTION quorb_keep_counters(old jsonb, new jsonb) RETURNS jsonb
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE c text; l text; link jsonb;
BEGIN
  IF jsonb_typeof(new) <> 'object' THEN RETURN new; END IF;
  FOREACH c IN ARRAY ARRAY['counter','registeredCounter','clicksCounter','shared','tagged'] LOOP
    IF old ? c THEN new := new || jsonb_build_object(c, old -> c);
    ELSIF new ? c THEN new := new || jsonb_build_object(c, 0); END IF;
  END LOOP;
  IF jsonb_typeof(new -> 'links') = 'object' THEN
    FOR l IN SELECT jsonb_object_keys(new -> 'links') LOOP
      link := new -> 'links' -> l;
      IF jsonb_typeof(link) = 'object' THEN
        FOREACH c IN ARRAY ARRAY['counter','registeredCounter'] LOOP
          IF (old -> 'links' -> l) ? c THEN
            link := link || jsonb_build_object(c, old -> 'links' -> l -> c);
          ELSIF link ? c THEN link := link || jsonb_build_object(c, 0); END IF;
        END LOOP;
        new := jsonb_set(new, ARRAY['links', l], link);
      END IF;
    END LOOP;
  END IF;
  RETURN new;
END $$;

-- One write of a record or of a node inside it, with the access rules that depend on stored
-- data checked under the record's row lock, in the same statement as the write.
CREATE OR REPLACE FUNCTION quorb_write(p_record text, p_parent text, p_keys text[], p_value jsonb,
  p_caller text, p_admin boolean, p_if_match text, p_notify boolean)
RETURNS TABLE(status int, message text) LANGUAGE plpgsql AS $$
DECLARE old jsonb; new jsonb; present boolean; cname text;
BEGIN
  SELECT r.value INTO old FROM quorb_record r WHERE r.path = p_record FOR UPDATE;
  present := FOUND;
  IF p_if_match IS NOT NULL AND
     md5(coalesce((old #> p_keys)::text, 'null')) IS DISTINCT FROM p_if_match THEN
    RETURN QUERY SELECT 412, 'the node changed since the revision given in If-Match'::text;
    RETURN;
  END IF;
  new := quorb_set_in(old, p_keys, p_value);
  IF NOT p_admin THEN
    IF p_parent = '/tags' THEN
      IF old IS NULL AND coalesce(array_length(p_keys, 1), 0) > 0 THEN
        RETURN QUERY SELECT 403, 'there is no such tag to change'::text; RETURN;
      END IF;
      IF old IS NOT NULL AND old ->> 'ownerKey' IS DISTINCT FROM p_caller THEN
        RETURN QUERY SELECT 403, 'only the owner of the tag may change it'::text; RETURN;
      END IF;
      IF new IS NOT NULL AND new ->> 'ownerKey' IS DISTINCT FROM p_caller THEN
        RETURN QUERY SELECT 403, 'a tag''s ownerKey must be the signed-in person'::text; RETURN;
      END IF;
      new := quorb_keep_counters(old, new);
    ELSIF p_parent IN ('/faved', '/history', '/rewarded') THEN
      IF (old IS NOT NULL AND old ->> 'userObjectId' IS DISTINCT FROM p_caller) OR
         (new IS NOT NULL AND new ->> 'userObjectId' IS DISTINCT FROM p_caller) THEN
        RETURN QUERY SELECT 403, 'a list item''s userObjectId must be the signed-in person'::text;
        RETURN;
      END IF;
    ELSIF p_parent IN ('/users', '/onlineMobile') THEN
      IF p_record IS DISTINCT FROM p_parent || '/' || p_caller THEN
        RETURN QUERY SELECT 403, 'only the person may write their own node'::text; RETURN;
      END IF;
    ELSE
      RETURN QUERY SELECT 403, 'only an administrator may write here'::text; RETURN;
    END IF;
  END IF;
  IF new IS NULL THEN
    IF present THEN DELETE FROM quorb_record WHERE path = p_record; END IF;
  ELSIF present THEN
    UPDATE quorb_record SET value = new WHERE path = p_record;
  ELSE
    INSERT INTO quorb_record(path, parent, value) VALUES (p_record, p_parent, new);
  END IF;
  IF p_notify THEN PERFORM pg_notify('quorb_change', p_record); END IF;
  RETURN QUERY SELECT 200, ''::text;
EXCEPTION WHEN unique_violation THEN
  GET STACKED DIAGNOSTICS cname = CONSTRAINT_NAME;
  IF cname = 'quorb_tag_name' THEN
    RETURN QUERY SELECT 409, 'a tag with this name exists'::text;
  ELSE
    RETURN QUERY SELECT 412, 'the node was written meanwhile'::text;
  END IF;
END $$;

-- Adds one to the whole number (or numeric text) at keys. With a key, an increment that was
-- already counted gives its first result again instead of counting twice; the record's row
-- lock orders increments of one counter, and so the retries of one key.
CREATE OR REPLACE FUNCTION quorb_increment(p_record text, p_keys text[], p_key text,
  p_notify boolean)
RETURNS TABLE(status int, message text, value jsonb) LANGUAGE plpgsql AS $$
DECLARE old jsonb; cur jsonb; prev jsonb; n numeric;
BEGIN
  SELECT r.value INTO old FROM quorb_record r WHERE r.path = p_record FOR UPDATE;
  IF p_key IS NOT NULL THEN
    SELECT i.result INTO prev FROM quorb_increment i WHERE i.key = p_key;
    IF FOUND THEN RETURN QUERY SELECT 200, 'counted before'::text, prev; RETURN; END IF;
  END IF;
  cur := old #> p_keys;
  IF jsonb_typeof(cur) = 'number' THEN
    n := trunc(cur::numeric) + 1;
  ELSIF jsonb_typeof(cur) = 'string' AND (cur #>> '{}') ~ '^[+-]?[0-9]{1,18}$' THEN
    n := (cur #>> '{}')::numeric + 1;
  ELSE
    RETURN QUERY SELECT 409, 'the node holds no whole number'::text, NULL::jsonb; RETURN;
  END IF;
  UPDATE quorb_record SET value = quorb_set_in(old, p_keys, to_jsonb(n)) WHERE path = p_record;
  IF p_key IS NOT NULL THEN
    INSERT INTO quorb_increment(key, result) VALUES (p_key, to_jsonb(n));
  END IF;
  IF p_notify THEN PERFORM pg_notify('quorb_change', p_record); END IF;
  RETURN QUERY SELECT 200, ''::text, to_jsonb(n);
END $$;

SELECT pg_advisory_unlock(7321);
)sql";

}  // namespace quorb::server
