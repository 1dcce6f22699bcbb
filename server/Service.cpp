#include "server/Service.h"

#include "backend/contract/DatabasePath.h"
#include "backend/contract/ErrorCode.h"
#include "server/Schema.h"
#include "server/Store.h"
#include "services/EmbeddedStorage.h"
#include "services/Json.h"
#include "services/LocalIdentityProvider.h"
#include "services/PushKeyGenerator.h"
#include "services/Random.h"

#include <chrono>

namespace quorb::server {

using backend::ErrorCode;
using backend::Variant;
using nlohmann::json;

namespace {

constexpr size_t kMaxDepth = 64;
constexpr size_t kMaxEvents = 1000;

int64_t nowMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

Response jsonResponse(int status, const json& body) {
    Response r;
    r.status = status;
    r.body = body.dump(-1, ' ', false, json::error_handler_t::replace);
    return r;
}

Response error(int status, int code, const std::string& message) {
    return jsonResponse(status, {{"error", message}, {"code", code}});
}

Response error(const Outcome& o) { return error(o.status, o.code, o.message); }

Response badRequest(const std::string& message) {
    return error(400, toInt(ErrorCode::InvalidValue), message);
}

// The body as JSON, or a 400 answer in `refusal`.
std::optional<json> parseBody(const Request& request, Response& refusal) {
    if (jsonDepth(request.body) > kMaxDepth) {
        refusal = badRequest("the JSON is nested more than " + std::to_string(kMaxDepth) +
                             " levels deep");
        return std::nullopt;
    }
    try {
        return json::parse(request.body);
    } catch (const json::exception& e) {
        refusal = badRequest(std::string("the body is not valid JSON: ") + e.what());
        return std::nullopt;
    }
}

std::string stringField(const json& body, const char* name) {
    auto it = body.find(name);
    return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// "/v1/db/tags/K" with prefix "/v1/db" is "/tags/K"; the prefix alone is "/".
bool under(const std::string& path, const std::string& prefix, std::string& rest) {
    if (path == prefix) {
        rest = "/";
        return true;
    }
    if (path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0 &&
        path[prefix.size()] == '/') {
        rest = path.substr(prefix.size());
        return true;
    }
    return false;
}

json userJson(const std::string& uid, const std::string& provider, const json& profile) {
    json info = {{"uid", uid},
                 {"providerId", provider},
                 {"displayName", profile.value("displayName", "")},
                 {"email", profile.value("email", "")},
                 {"photoUrl", profile.value("photoUrl", "")},
                 {"phoneNumber", profile.value("phoneNumber", "")}};
    json atProvider = info;
    atProvider["uid"] = profile.value("account", "");
    info["providerData"] = json::array({atProvider});
    return info;
}

// The tag that an object of the bucket belongs to: "tags/K.png" and "tags/K/..." are K's.
std::string tagOfObject(const std::string& path) {
    if (path.rfind("tags/", 0) != 0) return {};
    std::string rest = path.substr(5);
    auto end = rest.find_first_of("./");
    return end == std::string::npos ? rest : rest.substr(0, end);
}

}  // namespace

Service::Service(ServiceOptions options) : options_(std::move(options)) {}

Service::~Service() { hub_.reset(); }

namespace {
// Each of the HTTP server's threads keeps a connection of its own to each database; one that
// the database closed is opened again (to the new primary after a failover).
pg::Connection& threadConnection(std::unique_ptr<pg::Connection>& connection, std::string& conninfo,
                                 const std::string& wanted,
                                 std::chrono::milliseconds answerWithin) {
    if (!connection || !connection->checkAlive() || conninfo != wanted) {
        connection.reset();
        connection = std::make_unique<pg::Connection>(wanted, answerWithin);
        conninfo = wanted;
    }
    return *connection;
}
}  // namespace

pg::Connection& Service::db() {
    thread_local std::unique_ptr<pg::Connection> connection;
    thread_local std::string conninfo;
    return threadConnection(connection, conninfo, options_.conninfo, options_.databaseAnswer);
}

pg::Connection& Service::readDb() {
    if (options_.readConninfo.empty()) return db();
    thread_local std::unique_ptr<pg::Connection> connection;
    thread_local std::string conninfo;
    return threadConnection(connection, conninfo, options_.readConninfo, options_.databaseAnswer);
}

void Service::wrote(const Caller& caller) {
    if (options_.readConninfo.empty()) return;
    auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(writersMutex_);
    if (writers_.size() > 100000) {
        std::erase_if(writers_, [&](const auto& w) { return now - w.second > options_.ownWrites; });
    }
    writers_[caller.uid] = now;
}

bool Service::wroteRecently(const Caller& caller) {
    if (!caller.signedIn()) return false;
    std::lock_guard lock(writersMutex_);
    auto it = writers_.find(caller.uid);
    return it != writers_.end() &&
           std::chrono::steady_clock::now() - it->second <= options_.ownWrites;
}

void Service::prepare() {
    pg::Connection c(options_.conninfo);
    c.execScript(kSchema);
    c.exec("INSERT INTO quorb_secret(id, secret) VALUES (1, $1) ON CONFLICT (id) DO NOTHING",
           {services::randomHex(32)});
    c.exec("DELETE FROM quorb_increment WHERE at < now() - interval '2 days'");
    c.exec("DELETE FROM quorb_refresh WHERE expires < now()");
    auto key = c.exec("SELECT secret FROM quorb_secret WHERE id = 1");
    tokens_ = std::make_unique<Tokens>(key.text(0, 0));
    identity_ = std::make_unique<services::LocalIdentityProvider>(options_.identityDir);
    hub_ = std::make_unique<ListenerHub>(options_.conninfo, options_.keepAlive);
}

std::optional<Caller> Service::caller(const Request& request, Response& refusal) {
    std::string auth = request.header("authorization");
    if (auth.empty()) return Caller();
    if (auth.rfind("Bearer ", 0) == 0) {
        if (auto c = tokens_->verify(auth.substr(7))) return c;
    }
    refusal = error(401, toInt(ErrorCode::InvalidCredential),
                    "the access token is not valid or has expired");
    return std::nullopt;
}

Response Service::handle(const Request& request) {
    const std::string& p = request.path;
    std::string rest;
    try {
        if (p == "/healthz") return healthz();
        if (under(p, "/v1/db", rest)) return database(request, rest);
        if (under(p, "/v1/increment", rest)) return increment(request, rest);
        if (under(p, "/v1/listen", rest)) return listen(request, rest);
        if (p == "/v1/auth/signin") return signIn(request);
        if (p == "/v1/auth/refresh") return refresh(request);
        if (p == "/v1/auth/signout") return signOut(request);
        if (under(p, "/v1/storage", rest)) return storage(request, rest.substr(1));
        if (under(p, "/o", rest) && request.method == "GET") return download(rest.substr(1));
        if (p == "/v1/config") return config(request);
        if (p == "/v1/analytics") return analytics(request);
    } catch (const pg::Error& e) {
        return error(503, toInt(ErrorCode::Unavailable),
                     std::string("the database failed: ") + e.what());
    }
    return error(404, toInt(ErrorCode::NotFound), "no such endpoint: " + request.method + " " + p);
}

Response Service::healthz() {
    try {
        db().exec("SELECT 1");
    } catch (const std::exception& e) {
        return error(503, toInt(ErrorCode::Unavailable), e.what());
    }
    auto [statements, increments] = counters_.totals();
    return jsonResponse(200, {{"status", "ok"},
                              {"listeners", hub_->size()},
                              {"listenerReconnections", hub_->reconnections()},
                              {"incrementStatements", statements},
                              {"increments", increments}});
}

Response Service::database(const Request& request, const std::string& path) {
    Response refusal;
    auto who = caller(request, refusal);
    if (!who) return refusal;
    if (auto why = backend::path::validatePath(path); !why.empty()) {
        return error(400, toInt(ErrorCode::InvalidPath), why);
    }
    std::vector<std::string> written;
    if (request.method == "GET") {
        backend::QuerySpec q;
        q.path = backend::path::normalize(path);
        if (const auto* child = request.arg("orderByChild")) q.orderByChild = *child;
        if (const auto* value = request.arg("equalTo")) {
            if (q.orderByChild.empty()) return badRequest("equalTo needs orderByChild");
            if (jsonDepth(*value) > kMaxDepth) return badRequest("equalTo is nested too deeply");
            try {
                q.equalTo = services::parseJson(*value);
            } catch (const std::exception&) {
                return badRequest("equalTo takes a JSON value (a quoted text for texts)");
            }
        }
        // Tags are read from the standby, but by someone who just wrote; a read that finds its
        // connection broken is tried once more on a new one (to the other host when one is down).
        bool standby = locate(q.path).area == Area::Tags && !wroteRecently(*who);
        ReadResult r;
        try {
            pg::Connection& c = standby ? readDb() : db();
            try {
                r = Store::read(c, *who, q);
            } catch (const pg::Error&) {
                if (!c.isBroken()) throw;
                r = Store::read(standby ? readDb() : db(), *who, q);
            }
        } catch (const pg::Error&) {
            if (!standby) throw;
            // The standby cannot be reached: the primary answers.
            r = Store::read(db(), *who, q);
        }
        if (!r.outcome.ok()) return error(r.outcome);
        json body = {{"value", services::toJson(r.value)}};
        if (!r.revision.empty()) body["revision"] = r.revision;
        Response out = jsonResponse(200, body);
        if (!r.revision.empty()) out.headers.emplace_back("ETag", "\"" + r.revision + "\"");
        return out;
    }
    std::string target = backend::path::normalize(path);
    Variant value;
    if (request.method == "PUT" || request.method == "POST") {
        Response bad;
        auto body = parseBody(request, bad);
        if (!body) return bad;
        value = services::fromJson(*body);
    } else if (request.method != "DELETE") {
        return error(405, toInt(ErrorCode::Failed), "the database takes GET, PUT, POST, DELETE");
    }
    std::string key;
    if (request.method == "POST") {
        static services::PushKeyGenerator pushKeys;
        key = pushKeys.next();
        target = backend::path::childPath(target, key);
    }
    std::optional<std::string> ifMatch;
    if (std::string m = request.header("if-match"); !m.empty()) {
        if (m.size() >= 2 && m.front() == '"' && m.back() == '"') m = m.substr(1, m.size() - 2);
        ifMatch = m;
    }
    wrote(*who);
    Outcome o = Store::write(db(), *who, target, value, ifMatch, written);
    if (!o.ok()) return error(o);
    hub_->changed(written);
    json body = json::object();
    if (!key.empty()) body["key"] = key;
    return jsonResponse(200, body);
}

Response Service::increment(const Request& request, const std::string& path) {
    if (request.method != "POST") {
        return error(405, toInt(ErrorCode::Failed), "an increment is a POST");
    }
    Response refusal;
    auto who = caller(request, refusal);
    if (!who) return refusal;
    Location where;
    std::optional<std::string> key;
    Outcome o = Store::checkIncrement(*who, backend::path::normalize(path),
                                      request.header("idempotency-key"), where, key);
    if (!o.ok()) return error(o);
    wrote(*who);
    CounterMerger::Answer answer = counters_.increment(db(), where, key);
    if (!answer.outcome.ok()) return error(answer.outcome);
    if (answer.counted) hub_->changed({where.record});
    return jsonResponse(200, {{"value", services::toJson(answer.value)}});
}

Response Service::listen(const Request& request, const std::string& path) {
    Response refusal;
    auto who = caller(request, refusal);
    if (!who) return refusal;
    backend::QuerySpec q;
    q.path = path;
    if (auto why = backend::path::validatePath(path); !why.empty()) {
        return error(400, toInt(ErrorCode::InvalidPath), why);
    }
    q.path = backend::path::normalize(path);
    if (const auto* child = request.arg("orderByChild")) q.orderByChild = *child;
    if (const auto* value = request.arg("equalTo")) {
        if (jsonDepth(*value) > kMaxDepth) return badRequest("equalTo is nested too deeply");
        try {
            q.equalTo = services::parseJson(*value);
        } catch (const std::exception&) {
            return badRequest("equalTo takes a JSON value (a quoted text for texts)");
        }
    }
    Outcome o = Store::checkRead(*who, q);
    if (!o.ok()) return error(o);
    Response r;
    r.stream = std::make_shared<EventStream>();
    // The client reconnects after a second when the stream breaks.
    r.stream->send("retry: 1000\n\n");
    hub_->add(r.stream, *who, q);
    return r;
}

Response Service::session(const Caller& c, const std::string& profileJson) {
    std::string refreshToken = services::randomHex(32);
    db().exec(
        "INSERT INTO quorb_refresh(hash, uid, provider, account, profile, expires) "
        "VALUES ($1, $2, $3, $4, $5::jsonb, now() + make_interval(secs => $6::int))",
        {services::sha256Hex(refreshToken), c.uid, c.provider, c.account, profileJson,
         std::to_string(options_.refreshLifetime.count())});
    json profile = json::parse(profileJson);
    return jsonResponse(200, {{"accessToken", tokens_->issue(c, options_.accessLifetime)},
                              {"refreshToken", refreshToken},
                              {"expiresIn", options_.accessLifetime.count()},
                              {"user", userJson(c.uid, c.provider, profile)}});
}

Response Service::signIn(const Request& request) {
    if (request.method != "POST") return error(405, toInt(ErrorCode::Failed), "sign in with POST");
    Response bad;
    auto body = parseBody(request, bad);
    if (!body) return bad;
    if (!body->is_object()) return badRequest("sign in with {provider, token, secret}");
    backend::Credential credential(stringField(*body, "provider"), stringField(*body, "token"),
                                   stringField(*body, "secret"));
    ErrorCode why = ErrorCode::None;
    auto verified = identity_->verify(credential, &why);
    if (!verified) {
        // The message names what was wrong, never the token itself.
        return error(401, toInt(why),
                     why == ErrorCode::ExpiredCredential ? "the sign-in token has expired"
                                                         : "the sign-in token is not valid");
    }
    Caller c{verified->uid, verified->provider, verified->account.id,
             options_.admins.count(verified->provider + ":" + verified->account.id) > 0};
    json profile = {{"account", verified->account.id},
                    {"displayName", verified->account.displayName},
                    {"email", verified->account.email},
                    {"photoUrl", verified->account.photoUrl},
                    {"phoneNumber", verified->account.phoneNumber}};
    return session(c, profile.dump());
}

Response Service::refresh(const Request& request) {
    if (request.method != "POST") return error(405, toInt(ErrorCode::Failed), "refresh with POST");
    Response bad;
    auto body = parseBody(request, bad);
    if (!body) return bad;
    if (!body->is_object()) return badRequest("refresh with {refreshToken}");
    std::string token = stringField(*body, "refreshToken");
    // A refresh token is used once: taking it out and reading it is one statement.
    auto rows = db().exec(
        "DELETE FROM quorb_refresh WHERE hash = $1 AND expires > now() "
        "RETURNING uid, provider, account, profile",
        {services::sha256Hex(token)});
    if (rows.rows() == 0) {
        return error(401, toInt(ErrorCode::InvalidCredential),
                     "the refresh token is not valid or has expired");
    }
    Caller c{rows.text(0, 0), rows.text(0, 1), rows.text(0, 2), false};
    c.admin = options_.admins.count(c.provider + ":" + c.account) > 0;
    return session(c, rows.text(0, 3));
}

Response Service::signOut(const Request& request) {
    Response bad;
    auto body = parseBody(request, bad);
    if (!body) return bad;
    if (!body->is_object()) return badRequest("sign out with {refreshToken}");
    db().exec("DELETE FROM quorb_refresh WHERE hash = $1",
              {services::sha256Hex(stringField(*body, "refreshToken"))});
    return jsonResponse(200, json::object());
}

Response Service::storage(const Request& request, const std::string& path) {
    Response refusal;
    auto who = caller(request, refusal);
    if (!who) return refusal;
    if (!services::EmbeddedStorage::isValidObjectPath(path)) {
        return error(400, toInt(ErrorCode::InvalidPath), "the object name is not allowed: " + path);
    }
    auto slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string address =
        options_.publicUrl + "/o/" + services::EmbeddedStorage::percentEncode(path);
    auto metadata = [&](const std::string& type, int64_t size, int64_t updated) {
        return json{{"path", path},
                    {"name", name},
                    {"contentType", type},
                    {"sizeBytes", size},
                    {"updatedMillis", updated},
                    {"downloadUrl", address}};
    };
    if (request.method == "GET") {
        auto rows = db().exec(
            "SELECT content_type, octet_length(bytes), updated_ms FROM quorb_object WHERE path = "
            "$1",
            {path});
        if (rows.rows() == 0) return error(404, toInt(ErrorCode::NotFound), "no object at " + path);
        return jsonResponse(200, metadata(rows.text(0, 0), rows.int64(0, 1), rows.int64(0, 2)));
    }
    if (request.method != "PUT" && request.method != "DELETE") {
        return error(405, toInt(ErrorCode::Failed), "storage takes GET, PUT, DELETE");
    }
    if (!who->signedIn())
        return error(401, toInt(ErrorCode::InvalidCredential), "sign in to store");
    std::string tag = tagOfObject(path);
    if (!who->admin && tag.empty()) {
        return error(403, toInt(ErrorCode::Failed), "only an administrator may write " + path);
    }
    // The owner check and the write are one statement.
    const char* ownerCheck =
        "($4::boolean OR EXISTS (SELECT 1 FROM quorb_record WHERE path = $5 AND "
        "value->>'ownerKey' = $6))";
    std::string admin = who->admin ? "true" : "false";
    if (request.method == "DELETE") {
        auto rows = db().exec(std::string("WITH gone AS (DELETE FROM quorb_object WHERE path = $1 "
                                          "AND ") +
                                  ownerCheck +
                                  " RETURNING 1) SELECT count(*), $2::text, $3::text FROM gone",
                              {path, "", "", admin, "/tags/" + tag, who->uid});
        if (rows.int64(0, 0) == 1) return jsonResponse(200, json::object());
        auto exists = db().exec("SELECT 1 FROM quorb_object WHERE path = $1", {path});
        if (exists.rows() == 0)
            return error(404, toInt(ErrorCode::NotFound), "no object at " + path);
        return error(403, toInt(ErrorCode::Failed), "only the tag's owner may delete its picture");
    }
    std::string type = request.header("content-type");
    if (type.empty() || type.size() > 200) type = "application/octet-stream";
    int64_t now = nowMillis();
    auto rows = db().execWithBytes(
        std::string("INSERT INTO quorb_object(path, content_type, bytes, updated_ms) "
                    "SELECT $1, $2, $3, $7 WHERE ") +
            ownerCheck +
            " ON CONFLICT (path) DO UPDATE SET content_type = EXCLUDED.content_type, "
            "bytes = EXCLUDED.bytes, updated_ms = EXCLUDED.updated_ms RETURNING 1",
        {path, type, request.body, admin, "/tags/" + tag, who->uid, std::to_string(now)}, 2);
    if (rows.rows() == 0) {
        return error(403, toInt(ErrorCode::Failed), "only the tag's owner may store its picture");
    }
    return jsonResponse(200, metadata(type, static_cast<int64_t>(request.body.size()), now));
}

Response Service::download(const std::string& path) {
    if (!services::EmbeddedStorage::isValidObjectPath(path)) {
        return error(400, toInt(ErrorCode::InvalidPath), "the object name is not allowed");
    }
    auto rows = db().exec("SELECT content_type, bytes FROM quorb_object WHERE path = $1", {path},
                          pg::Format::Binary);
    if (rows.rows() == 0) return error(404, toInt(ErrorCode::NotFound), "no object at " + path);
    Response r;
    r.contentType = rows.text(0, 0);
    r.body = rows.text(0, 1);
    return r;
}

Response Service::config(const Request& request) {
    if (request.method == "GET") {
        auto rows =
            db().exec("SELECT coalesce(jsonb_object_agg(key, value), '{}') FROM quorb_config");
        return jsonResponse(200, {{"values", json::parse(rows.text(0, 0))}});
    }
    if (request.method != "PUT")
        return error(405, toInt(ErrorCode::Failed), "config takes GET, PUT");
    Response refusal;
    auto who = caller(request, refusal);
    if (!who) return refusal;
    if (!who->admin) {
        return error(who->signedIn() ? 403 : 401, toInt(ErrorCode::Failed),
                     "only an administrator may change the configuration");
    }
    Response bad;
    auto body = parseBody(request, bad);
    if (!body) return bad;
    if (!body->is_object()) return badRequest("the configuration is a JSON object of values");
    db().exec("BEGIN");
    try {
        db().exec("DELETE FROM quorb_config");
        db().exec(
            "INSERT INTO quorb_config(key, value) SELECT key, value FROM jsonb_each($1::jsonb)",
            {body->dump()});
        db().exec("COMMIT");
    } catch (...) {
        db().exec("ROLLBACK");
        throw;
    }
    return jsonResponse(200, json::object());
}

Response Service::analytics(const Request& request) {
    if (request.method != "POST") return error(405, toInt(ErrorCode::Failed), "log with POST");
    Response refusal;
    auto who = caller(request, refusal);
    if (!who) return refusal;
    Response bad;
    auto body = parseBody(request, bad);
    if (!body) return bad;
    if (!body->is_object() || !body->contains("events") || !(*body)["events"].is_array()) {
        return badRequest("log with {session, events: [{time, name, params}]}");
    }
    const auto& events = (*body)["events"];
    if (events.size() > kMaxEvents) {
        return badRequest("at most " + std::to_string(kMaxEvents) + " events in one batch");
    }
    json rows = json::array();
    for (const auto& e : events) {
        if (!e.is_object() || !e.contains("name") || !e["name"].is_string() ||
            e["name"].get<std::string>().empty() || e["name"].get<std::string>().size() > 100) {
            return badRequest("every event has a name of 1 to 100 characters");
        }
        json params = e.value("params", json::object());
        if (!params.is_object()) return badRequest("an event's params are an object");
        for (const auto& [k, v] : params.items()) {
            if (!v.is_string()) return badRequest("an event's params are texts");
        }
        rows.push_back(
            {{"at_ms", e.value("time", nowMillis())}, {"name", e["name"]}, {"params", params}});
    }
    db().exec(
        "INSERT INTO quorb_event(at_ms, session, uid, name, params) "
        "SELECT x.at_ms, $2, $3, x.name, x.params FROM "
        "jsonb_to_recordset($1::jsonb) AS x(at_ms bigint, name text, params jsonb)",
        {rows.dump(), stringField(*body, "session"),
         who->signedIn() ? std::optional<std::string>(who->uid) : std::nullopt});
    return jsonResponse(200, {{"logged", rows.size()}});
}

}  // namespace quorb::server
