#include "server/Schema.h"

namespace quorb::server {

// To change the tables: add a step at the end of kMigrations with the next version number and
// the statements that take a database of the version before to it (ALTER TABLE, CREATE INDEX,
// data moved across). A step runs once per database, in its own transaction. Servers of the
// version before may still be running against the database while a new one starts (a rolling
// upgrade), so a step adds (tables, nullable or defaulted columns, indexes) and leaves removals
// to a later release. Never edit a step that has shipped: databases already past it keep the
// old text.
const Migration kMigrations[] = {
    {1, "records, counters, increments, tokens, objects, configuration, events", R"sql(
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

-- What was counted on a record since its row was written: one narrow row per counter, so that
-- a view of a tag rewrites this row only, never the tag's row and its indexes. A counter's value
-- is the number in the record's row plus n.
CREATE TABLE IF NOT EXISTS quorb_counter(
  record text COLLATE "C" NOT NULL, keys text[] NOT NULL, n bigint NOT NULL DEFAULT 0,
  PRIMARY KEY (record, keys));
)sql"},
    {2, "a receive time on analytics events; time indexes for the periodic sweep", R"sql(
-- Events kept so far count as received now: they are kept for the retention from today.
ALTER TABLE quorb_event ADD COLUMN IF NOT EXISTS received timestamptz NOT NULL DEFAULT now();
-- Rows are written in time order, so a block range index finds the old ones for a few pages.
CREATE INDEX IF NOT EXISTS quorb_event_received ON quorb_event USING brin (received);
CREATE INDEX IF NOT EXISTS quorb_increment_at ON quorb_increment USING brin (at);
)sql"},
    {3, "accounts, their links to the providers' subjects, the local provider's tokens", R"sql(
-- A person: one uid, whichever provider they sign in with.
CREATE TABLE quorb_account(uid text PRIMARY KEY, created timestamptz NOT NULL DEFAULT now());
-- A provider's subject signed in as an account. `link` is the provider id, or "local:" and the
-- provider id for the local identity provider's accounts; `profile` is what the provider said
-- at the last sign-in.
CREATE TABLE quorb_identity(
  link text NOT NULL, subject text NOT NULL, provider text NOT NULL,
  uid text NOT NULL REFERENCES quorb_account(uid) ON DELETE CASCADE,
  profile jsonb NOT NULL, seen timestamptz NOT NULL DEFAULT now(),
  PRIMARY KEY (link, subject));
CREATE INDEX quorb_identity_uid ON quorb_identity(uid);
-- The local identity provider's tokens, as hashes.
CREATE TABLE quorb_local_token(
  hash text PRIMARY KEY, secret_hash text NOT NULL, link text NOT NULL, subject text NOT NULL,
  expires timestamptz NOT NULL,
  FOREIGN KEY (link, subject) REFERENCES quorb_identity(link, subject) ON DELETE CASCADE);
-- The local identity provider folders whose accounts were brought in.
CREATE TABLE quorb_identity_import(
  folder text PRIMARY KEY, accounts int NOT NULL, at timestamptz NOT NULL DEFAULT now());
)sql"},
    {4, "sessions of refresh tokens, and the sessions ended by a sign-out", R"sql(
-- The session a refresh token continues (NULL for tokens issued before sessions were kept), and
-- the sessions ended by a sign-out, kept while their access tokens could still be valid.
ALTER TABLE quorb_refresh ADD COLUMN IF NOT EXISTS session text;
CREATE TABLE IF NOT EXISTS quorb_revoked(
  id bigserial PRIMARY KEY, session text NOT NULL, until timestamptz NOT NULL);
)sql"},
    {5, "views and clicks counted once per visitor within a window", R"sql(
-- By counter and (hashed) visitor, with when it was counted; a row older than the window means
-- nothing and may be swept by time.
CREATE TABLE IF NOT EXISTS quorb_seen(
  counter text COLLATE "C" NOT NULL, visitor text NOT NULL, at timestamptz NOT NULL,
  PRIMARY KEY (counter, visitor));
CREATE INDEX IF NOT EXISTS quorb_seen_at ON quorb_seen (at);
)sql"},
    {6, "the visitors' times indexed by block range", R"sql(
-- Every counted view writes a row here, and a B-tree on the time costs each of them a second
-- index entry; the sweep that reads by time needs no more than block ranges (rows come in time
-- order), as for quorb_increment.
CREATE INDEX IF NOT EXISTS quorb_seen_at_range ON quorb_seen USING brin (at);
DROP INDEX IF EXISTS quorb_seen_at;
)sql"},
};

const size_t kMigrationCount = sizeof(kMigrations) / sizeof(kMigrations[0]);

// To change a function: edit it here. The set is created once per build in a schema of its own
// (see Migrations.cpp), so servers still running the previous build keep calling theirs.
const char* const kFunctions = R"sql(
-- doc with val at keys (NULL removes); maps left empty disappear. NULL is no node.
CREATE FUNCTION quorb_set_in(doc jsonb, keys text[], val jsonb) RETURNS jsonb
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
CREATE FUNCTION quorb_keep_counters(old jsonb, new jsonb) RETURNS jsonb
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

-- The revision of the node at keys of a record, as readers see it (v: the node's value, NULL
-- when there is none): a hash of the value keyed with the deployment's secret, so that it tells
-- whether a node changed and nothing of what it holds (a guess of a hidden value cannot be
-- checked against it).
CREATE FUNCTION quorb_revision(p_record text, p_keys text[], v jsonb) RETURNS text
LANGUAGE sql STABLE AS $$
  SELECT left(encode(sha256(convert_to(s.secret || E'\n' || p_record || E'\n' ||
    array_to_string(p_keys, '/') || E'\n' || coalesce(v::text, 'null'), 'UTF8')), 'hex'), 32)
  FROM quorb_secret s WHERE s.id = 1
$$;

-- One write of a record or of a node inside it, with the access rules that depend on stored
-- data checked under the record's row lock, in the same statement as the write. The rules come
-- before If-Match: a caller who may not write learns nothing from the revision they give.
CREATE FUNCTION quorb_write(p_record text, p_parent text, p_keys text[], p_value jsonb,
  p_caller text, p_admin boolean, p_if_match text, p_notify boolean, p_max_record int)
RETURNS TABLE(status int, message text) LANGUAGE plpgsql AS $$
DECLARE old jsonb; new jsonb; present boolean; cname text; seen jsonb; c text;
BEGIN
  SELECT r.value INTO old FROM quorb_record r WHERE r.path = p_record FOR UPDATE;
  present := FOUND;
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
  seen := old;
  IF present THEN seen := quorb_counted(p_record, old); END IF;
  IF p_if_match IS NOT NULL AND
     quorb_revision(p_record, p_keys, seen #> p_keys) IS DISTINCT FROM p_if_match THEN
    RETURN QUERY SELECT 412, 'the node changed since the revision given in If-Match'::text;
    RETURN;
  END IF;
  IF new IS NOT NULL THEN
    IF octet_length(new::text) > p_max_record THEN
      RETURN QUERY SELECT 413, ('a record is at most ' || p_max_record || ' bytes of JSON')::text;
      RETURN;
    END IF;
    -- The indexed children: an index entry has a size limit of its own.
    FOREACH c IN ARRAY ARRAY['tag','aliases','ownerKey','userObjectId','country'] LOOP
      IF octet_length((new -> c)::text) > 1024 THEN
        RETURN QUERY SELECT 400, ('the child ' || c || ' is at most 1024 bytes of JSON')::text;
        RETURN;
      END IF;
    END LOOP;
  END IF;
  -- What was counted goes with its counter: a write that sets a counter (anything but a tag's
  -- owner, whose counters are kept) starts it afresh, and a counter that is gone (its record or
  -- link removed) is not there to count.
  DELETE FROM quorb_counter q WHERE q.record = p_record AND (new IS NULL OR
    quorb_whole(new #> q.keys) IS NULL OR
    ((p_admin OR p_parent <> '/tags') AND (coalesce(array_length(p_keys, 1), 0) = 0
      OR q.keys[1:array_length(p_keys, 1)] = p_keys)));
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

-- A whole number held as a number or as a numeric text; NULL otherwise.
CREATE FUNCTION quorb_whole(v jsonb) RETURNS numeric
LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN jsonb_typeof(v) = 'number' THEN trunc(v::numeric)
              WHEN jsonb_typeof(v) = 'string' AND (v #>> '{}') ~ '^[+-]?[0-9]{1,18}$'
                THEN (v #>> '{}')::numeric END
$$;

-- A record's row as readers see it: with what was counted since added to its counters.
CREATE FUNCTION quorb_counted(p_record text, doc jsonb) RETURNS jsonb
LANGUAGE plpgsql STABLE AS $$
DECLARE c record; base numeric;
BEGIN
  FOR c IN SELECT q.keys, q.n FROM quorb_counter q WHERE q.record = p_record AND q.n <> 0 LOOP
    base := quorb_whole(doc #> c.keys);
    IF base IS NOT NULL THEN doc := jsonb_set(doc, c.keys, to_jsonb(base + c.n)); END IF;
  END LOOP;
  RETURN doc;
END $$;

-- Adds one to the whole number (or numeric text) at keys for each of p_items, in one statement:
-- the increments of one counter that a server merged. An item is an idempotency key or NULL; an
-- item whose key was already counted gives its first result again instead of counting twice.
-- p_visitors (NULL, or one per item) names each item's visitor (a hash) for a counter that counts
-- a visitor once within p_window seconds: the visitor's turn is taken here (quorb_seen), in the
-- same transaction as the count, and an item whose visitor was counted within the window counts
-- nothing and gives the counter as it stands. Turns are taken first, in the order of the
-- visitors, and the counter's row after them, so that two statements never hold what the other
-- waits for. The counter's row lock orders the increments of one counter, and so the retries of
-- one key. Gives each item's result, in order; the message is 'counted before' when the
-- statement counted nothing. For a node that holds no whole number nothing it did stays.
CREATE FUNCTION quorb_increment_many(p_record text, p_keys text[], p_items text[],
  p_visitors text[], p_window int, p_notify boolean)
RETURNS TABLE(status int, message text, results jsonb) LANGUAGE plpgsql AS $$
DECLARE base numeric; counted bigint; k text; prev jsonb; added int := 0; j int; run int := 0;
  items int := cardinality(p_items); fresh boolean[] := array_fill(true, ARRAY[items]);
  keyless boolean := cardinality(array_remove(p_items, NULL)) = 0;
  turns int[]; taken text[] := '{}'; answers jsonb := '[]'::jsonb;
  seen text := p_record || '/' || array_to_string(p_keys, '/');
BEGIN
  IF cardinality(array_remove(p_visitors, NULL)) > 0 THEN
    IF items = 1 THEN turns := ARRAY[1];
    ELSE
      turns := ARRAY(SELECT s FROM generate_subscripts(p_visitors, 1) AS s
                     WHERE p_visitors[s] IS NOT NULL ORDER BY p_visitors[s], s);
    END IF;
    FOREACH j IN ARRAY turns LOOP
      INSERT INTO quorb_seen AS w (counter, visitor, at) VALUES (seen, p_visitors[j], now())
        ON CONFLICT (counter, visitor) DO UPDATE SET at = now()
        WHERE w.at <= now() - make_interval(secs => p_window);
      fresh[j] := FOUND;
      IF FOUND THEN taken := taken || p_visitors[j]; END IF;
    END LOOP;
  END IF;
  IF keyless THEN
    -- No idempotency keys: one statement on the counter's row (made by the first count).
    FOR j IN 1 .. items LOOP
      IF fresh[j] THEN added := added + 1; END IF;
    END LOOP;
    IF added > 0 THEN
      INSERT INTO quorb_counter AS q (record, keys, n) VALUES (p_record, p_keys, added)
        ON CONFLICT (record, keys) DO UPDATE SET n = q.n + EXCLUDED.n RETURNING q.n INTO counted;
    ELSE
      SELECT q.n INTO counted FROM quorb_counter q WHERE q.record = p_record AND q.keys = p_keys;
      counted := coalesce(counted, 0);
    END IF;
  ELSE
    INSERT INTO quorb_counter(record, keys) VALUES (p_record, p_keys) ON CONFLICT DO NOTHING;
    SELECT q.n INTO counted FROM quorb_counter q WHERE q.record = p_record AND q.keys = p_keys
      FOR UPDATE;
  END IF;
  -- The number is read once the counter's row is held: a write that removes the node (and the
  -- counter's row with it) either waits for this statement or is seen here.
  SELECT quorb_whole(r.value #> p_keys) INTO base FROM quorb_record r WHERE r.path = p_record;
  IF base IS NULL THEN
    -- Nothing of this statement stays: what it added, the counter's row it made, its turns
    -- (rows no other statement can have touched since: this one holds them).
    IF added > 0 THEN
      UPDATE quorb_counter q SET n = q.n - added WHERE q.record = p_record AND q.keys = p_keys;
    END IF;
    DELETE FROM quorb_counter q WHERE q.record = p_record AND q.keys = p_keys AND q.n = 0;
    IF cardinality(taken) > 0 THEN
      DELETE FROM quorb_seen w WHERE w.counter = seen AND w.visitor = ANY(taken) AND w.at = now();
    END IF;
    RETURN QUERY SELECT 409, 'the node holds no whole number'::text, NULL::jsonb; RETURN;
  END IF;
  IF keyless THEN
    FOR j IN 1 .. items LOOP
      IF fresh[j] THEN run := run + 1; END IF;
      answers := answers || to_jsonb(base + counted - added + run);
    END LOOP;
    IF added > 0 AND p_notify THEN PERFORM pg_notify('quorb_change', p_record); END IF;
  ELSE
    FOR j IN 1 .. items LOOP
      k := p_items[j];
      prev := NULL;
      IF k IS NOT NULL THEN SELECT i.result INTO prev FROM quorb_increment i WHERE i.key = k; END IF;
      IF prev IS NULL AND NOT fresh[j] THEN
        prev := to_jsonb(base + counted + added);
      ELSIF prev IS NULL THEN
        added := added + 1;
        prev := to_jsonb(base + counted + added);
        IF k IS NOT NULL THEN INSERT INTO quorb_increment(key, result) VALUES (k, prev); END IF;
      END IF;
      answers := answers || jsonb_build_array(prev);
    END LOOP;
    IF added > 0 THEN
      UPDATE quorb_counter q SET n = q.n + added WHERE q.record = p_record AND q.keys = p_keys;
      IF p_notify THEN PERFORM pg_notify('quorb_change', p_record); END IF;
    END IF;
  END IF;
  RETURN QUERY SELECT 200, CASE WHEN added > 0 THEN '' ELSE 'counted before' END, answers;
END $$;
-- The uid of a subject, made with p_uid the first time. Two first sign-ins of one subject at
-- once: the second insert fails on the key, and reads the uid the first one made.
CREATE FUNCTION quorb_link(p_link text, p_subject text, p_provider text, p_profile jsonb,
  p_uid text) RETURNS text LANGUAGE plpgsql AS $$
DECLARE found_uid text;
BEGIN
  LOOP
    UPDATE quorb_identity SET profile = p_profile, seen = now()
      WHERE link = p_link AND subject = p_subject RETURNING uid INTO found_uid;
    IF FOUND THEN RETURN found_uid; END IF;
    BEGIN
      INSERT INTO quorb_account(uid) VALUES (p_uid);
      INSERT INTO quorb_identity(link, subject, provider, uid, profile)
        VALUES (p_link, p_subject, p_provider, p_uid, p_profile);
      RETURN p_uid;
    EXCEPTION WHEN unique_violation THEN
      -- linked meanwhile: the update above finds it
    END;
  END LOOP;
END $$;
)sql";

}  // namespace quorb::server
