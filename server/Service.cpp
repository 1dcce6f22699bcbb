#include "server/Service.h"

#include "base/Percent.h"

#include "backend/contract/Credential.h"
#include "backend/contract/DatabasePath.h"
#include "backend/contract/ErrorCode.h"
#include "server/Identities.h"
#include "server/Metrics.h"
#include "server/Log.h"
#include "server/Migrations.h"
#include "server/Store.h"
#include "services/EmbeddedStorage.h"
#include "services/Json.h"
#include "services/PushKeyGenerator.h"
#include "services/Random.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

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

Service::Service(ServiceOptions options)
    : options_(std::move(options)), _window(options_.countWindow) {
    TagPage::Backend pages;
    pages.read = [this]() -> pg::Connection& { return readDb(); };
    pages.count = [this](const Location& where, const std::string& visitor) {
        try {
            count(where, std::nullopt, visitor, Value::NotWanted);
        } catch (const std::exception&) {
            // The page is shown all the same; this view is not counted.
        }
    };
    pages.publicUrl = [this] { return publicUrl(); };
    _page = std::make_unique<TagPage>(std::move(pages), options_.page);
}

Service::~Service() { hub_.reset(); }

namespace {
// Each of the HTTP server's threads keeps a connection of its own to each database; one that
// the database closed is opened again (to the new primary after a failover).
pg::Connection& threadConnection(std::unique_ptr<pg::Connection>& connection, std::string& conninfo,
                                 const std::string& wanted, const char* which) {
    if (!connection || !connection->checkAlive() || conninfo != wanted) {
        connection.reset();
        Metrics::instance().connectionOpened(which);
        connection = std::make_unique<pg::Connection>(wanted);
        conninfo = wanted;
    }
    return *connection;
}
}  // namespace

pg::Connection& Service::db() {
    thread_local std::unique_ptr<pg::Connection> connection;
    thread_local std::string conninfo;
    return threadConnection(connection, conninfo, options_.conninfo, "primary");
}

pg::Connection& Service::readDb() {
    if (options_.readConninfo.empty()) return db();
    thread_local std::unique_ptr<pg::Connection> connection;
    thread_local std::string conninfo;
    return threadConnection(connection, conninfo, options_.readConninfo, "read");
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
    c.setStatementTimeout(0);  // a step of the schema may take long on a large database
    MigrationReport schema = migrate(c);
    pg::setSearchPath(schema.functions + ", public");
    c.exec("SET search_path TO " + schema.functions + ", public");
    c.exec("INSERT INTO quorb_secret(id, secret) VALUES (1, $1) ON CONFLICT (id) DO NOTHING",
           {services::randomHex(32)});
    c.exec("DELETE FROM quorb_refresh WHERE expires < now()");
    c.exec("DELETE FROM quorb_revoked WHERE until < now()");
    auto key = c.exec("SELECT secret FROM quorb_secret WHERE id = 1");
    tokens_ = std::make_unique<Tokens>(key.text(0, 0));
    _window.setSalt(key.text(0, 0));
    if (!options_.identityDir.empty()) {
        // Once per folder: its people sign in with the uids they had.
        if (int n = Identities::importLocalStore(c, options_.identityDir); n > 0) {
            std::fprintf(stderr, "quorb-server: %d local accounts brought in from %s\n", n,
                         (options_.identityDir / "auth.sqlite").c_str());
        }
    }
    for (const auto& p : options_.providers) {
        _verifiers[p.provider] = std::make_unique<OidcVerifier>(p, options_.verification);
    }
    hub_ = std::make_unique<ListenerHub>(options_.conninfo, options_.keepAlive,
                                         options_.watchesPerCaller);
}

std::optional<Caller> Service::caller(const Request& request, Response& refusal) {
    std::string auth = request.header("authorization");
    if (auth.empty()) return Caller();
    if (auth.rfind("Bearer ", 0) == 0) {
        auto c = tokens_->verify(auth.substr(7));
        if (c && !(c->session.size() && revoked(c->session))) return c;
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
        if (p == "/readyz") return readyz();
        if (under(p, "/v1/db", rest)) return database(request, rest);
        if (under(p, "/v1/increment", rest)) return increment(request, rest);
        if (under(p, "/v1/listen", rest)) return listen(request, rest);
        if (p == "/v1/auth/signin") return signIn(request);
        if (p == "/v1/auth/refresh") return refresh(request);
        if (p == "/v1/auth/signout") return signOut(request);
        if (p == "/v1/auth/local/accounts") return localAccounts(request);
        if (p == "/v1/auth/local/token") return localToken(request);
        if (under(p, "/v1/storage", rest)) return storage(request, rest.substr(1));
        if (under(p, "/o", rest) && request.method == "GET") return download(rest.substr(1));
        if (p == "/v1/config") return config(request);
        if (p == "/v1/analytics") return analytics(request);
        if (p == "/v1/site") return jsonResponse(200, {{"shareBase", _page->shareAddressOf("")}});
        if (auto page = _page->handle(request)) return std::move(*page);
    } catch (const pg::Error& e) {
        // What the database says stays in the server's log; the client is told what to do.
        std::string first = e.what();
        first = first.substr(0, first.find('\n'));
        if (e.sqlState.rfind("22", 0) == 0 || e.sqlState.rfind("54", 0) == 0) {
            // Data the database refuses (a text it cannot hold, a value past its limits).
            return badRequest("the database cannot store or compare this value");
        }
        Metrics::instance().databaseError();
        Log::write(Log::Level::Error, request.method + " " + p + ": " + first);
        return error(503, toInt(ErrorCode::Unavailable),
                     "the database is unavailable: try again later");
    }
    return error(404, toInt(ErrorCode::NotFound), "no such endpoint: " + request.method + " " + p);
}

// Whether the process serves: answered without the database, so that a stalled database never
// makes a server look dead (readyz says whether it can do its work).
Response Service::healthz() {
    auto [statements, increments] = counters_.totals();
    return jsonResponse(200, {{"status", "ok"},
                              {"listeners", hub_->size()},
                              {"watchedQueries", hub_->watched()},
                              {"listenerReconnections", hub_->reconnections()},
                              {"incrementStatements", statements},
                              {"increments", increments}});
}

bool Service::takeAnalyticsQuota(const std::string& address, size_t bytes, int& retryAfter) {
    using Clock = std::chrono::steady_clock;
    constexpr auto kHour = std::chrono::hours(1);
    auto now = Clock::now();
    std::lock_guard lock(_analyticsMutex);
    if (_analyticsQuota.size() > 100000) {
        std::erase_if(_analyticsQuota,
                      [&](const auto& q) { return now - q.second.since >= kHour; });
    }
    Quota& q = _analyticsQuota[address];
    if (q.bytes == 0 || now - q.since >= kHour) q = Quota{now, 0};
    if (q.bytes + bytes > options_.analyticsBytesPerHour) {
        retryAfter = static_cast<int>(
            std::chrono::duration_cast<std::chrono::seconds>(q.since + kHour - now).count() + 1);
        return false;
    }
    q.bytes += bytes;
    return true;
}

Response Service::readyz() {
    try {
        db().exec("SELECT 1");
    } catch (const pg::Error& e) {
        std::string first = e.what();
        Log::write(Log::Level::Warn, "not ready: " + first.substr(0, first.find('\n')));
        return error(503, toInt(ErrorCode::Unavailable), "the database does not answer");
    }
    return jsonResponse(200, {{"status", "ready"}});
}

Response Service::database(const Request& request, const std::string& path) {
    Response refusal;
    auto who = caller(request, refusal);
    if (!who) return refusal;
    if (Outcome o = Store::checkPath(path); !o.ok()) return error(o);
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
    CounterMerger::Answer answer =
        count(where, key, CountWindow::visitorOf(*who, request.remoteAddress));
    if (!answer.outcome.ok()) return error(answer.outcome);
    return jsonResponse(200, {{"value", services::toJson(answer.value)}});
}

CounterMerger::Answer Service::count(const Location& where, const std::optional<std::string>& key,
                                     const std::string& visitor, Value value) {
    const bool windowed = CountWindow::applies(where) && _window.window().count() > 0;
    const std::string who = windowed ? _window.hashOf(visitor) : std::string();
    if (windowed && _window.takenHere(where.path, who)) {
        // Counted for this visitor within the window already: the counter as it stands.
        CounterMerger::Answer answer;
        if (value == Value::NotWanted) return answer;
        backend::QuerySpec q;
        q.path = where.path;
        ReadResult r = Store::read(db(), Caller(), q);
        answer.outcome = r.outcome;
        answer.value = r.value;
        return answer;
    }
    IncrementItem item{key, std::nullopt};
    if (windowed) item.visitor = who;
    CounterMerger::Answer answer = counters_.increment(db(), where, std::move(item),
                                                       static_cast<int>(_window.window().count()));
    if (windowed && answer.outcome.ok()) _window.remember(where.path, who);
    if (answer.counted) hub_->changed({where.record});
    return answer;
}

Response Service::listen(const Request& request, const std::string& path) {
    Response refusal;
    auto who = caller(request, refusal);
    if (!who) return refusal;
    backend::QuerySpec q;
    q.path = path;
    if (Outcome o = Store::checkPath(path); !o.ok()) return error(o);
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
    const std::string owner =
        who->signedIn() ? "uid:" + who->uid : "address:" + request.remoteAddress;
    if (!hub_->add(r.stream, *who, q, owner)) {
        Response refused =
            error(429, toInt(ErrorCode::Failed), "this caller watches as many queries as it may");
        refused.headers.emplace_back("Retry-After", "5");
        return refused;
    }
    return r;
}

Response Service::session(const Caller& given, const std::string& profileJson) {
    Caller c = given;
    if (c.session.empty()) c.session = services::randomHex(16);  // a new sign-in
    std::string refreshToken = services::randomHex(32);
    db().exec(
        "INSERT INTO quorb_refresh(hash, uid, provider, account, profile, expires, session) "
        "VALUES ($1, $2, $3, $4, $5::jsonb, now() + make_interval(secs => $6::int), $7)",
        {services::sha256Hex(refreshToken), c.uid, c.provider, c.account, profileJson,
         std::to_string(options_.refreshLifetime.count()), c.session});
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
    if (!body->is_object()) return badRequest("sign in with {provider, token, secret, nonce}");
    const std::string provider = stringField(*body, "provider");
    const std::string token = stringField(*body, "token");
    const std::string secret = stringField(*body, "secret");
    // The messages name what was wrong, never the token itself.
    auto refused = [](ErrorCode code, const std::string& why) {
        return error(401, toInt(code), why);
    };
    if (provider.empty() || token.empty()) {
        return refused(ErrorCode::InvalidCredential, "the sign-in token is not valid");
    }

    // The local identity provider's tokens are random texts, never a JWT.
    if (options_.localProvider && !looksLikeJwt(token)) {
        LinkedAccount local;
        switch (Identities::verifyLocalToken(db(), provider, token, secret, local)) {
            case Identities::LocalCheck::Accepted: {
                Caller c{local.uid, provider, local.profile.account,
                         options_.admins.count(provider + ":" + local.profile.account) > 0, {}};
                return session(c, local.profile.toJson());
            }
            case Identities::LocalCheck::Expired:
                return refused(ErrorCode::ExpiredCredential, "the sign-in token has expired");
            case Identities::LocalCheck::Unknown:
                break;  // perhaps a provider's access token
        }
    }
    auto it = _verifiers.find(provider);
    if (it == _verifiers.end()) {
        return refused(ErrorCode::InvalidCredential, "the sign-in token is not valid");
    }
    const OidcVerifier& verifier = *it->second;
    Verification v;
    if (verifier.takesIdTokens() && (looksLikeJwt(token) || !verifier.takesAccessTokens())) {
        v = verifier.verifyIdToken(token, stringField(*body, "nonce"));
    } else {
        v = verifier.verifyAccessToken(token);
    }
    if (!v.identity) {
        if (v.refusal == Refusal::Unavailable) {
            return error(503, toInt(ErrorCode::Unavailable), describe(v.refusal));
        }
        return refused(v.refusal == Refusal::Expired ? ErrorCode::ExpiredCredential
                                                     : ErrorCode::InvalidCredential,
                       describe(v.refusal));
    }
    Profile profile{v.identity->subject, v.identity->name, v.identity->email, v.identity->picture,
                    ""};
    std::string uid = Identities::link(db(), provider, provider, profile);
    Caller c{uid, provider, profile.account,
             options_.admins.count(provider + ":" + profile.account) > 0, {}};
    return session(c, profile.toJson());
}

Response Service::localAccounts(const Request& request) {
    if (!options_.localProvider) {
        return error(404, toInt(ErrorCode::NotFound), "this server has no local provider");
    }
    if (request.method != "GET") return error(405, toInt(ErrorCode::Failed), "list with GET");
    const std::string* provider = request.arg("provider");
    if (!provider || provider->empty()) return badRequest("name the provider: ?provider=P");
    json list = json::array();
    for (const Profile& p : Identities::localAccounts(db(), *provider)) {
        list.push_back(json::parse(p.toJson()));
    }
    return jsonResponse(200, {{"accounts", list}});
}

Response Service::localToken(const Request& request) {
    if (!options_.localProvider) {
        return error(404, toInt(ErrorCode::NotFound), "this server has no local provider");
    }
    if (request.method != "POST") return error(405, toInt(ErrorCode::Failed), "ask with POST");
    Response bad;
    auto body = parseBody(request, bad);
    if (!body) return bad;
    if (!body->is_object() || !body->contains("account") || !(*body)["account"].is_object()) {
        return badRequest("ask with {provider, account: {account, displayName, email, ...}}");
    }
    std::string provider = stringField(*body, "provider");
    if (provider != backend::FacebookAuthProvider::kProviderId &&
        provider != backend::GoogleAuthProvider::kProviderId &&
        provider != backend::TwitterAuthProvider::kProviderId) {
        return badRequest(
            "the local provider stands in for facebook.com, google.com and "
            "twitter.com only");
    }
    const json& a = (*body)["account"];
    Profile profile{stringField(a, "account"), stringField(a, "displayName"),
                    stringField(a, "email"), stringField(a, "photoUrl"),
                    stringField(a, "phoneNumber")};
    if (profile.account.empty() || profile.account.size() > 255) {
        return badRequest("an account needs an id of 1 to 255 characters");
    }
    auto issued = Identities::issueLocalToken(db(), provider, profile, std::chrono::hours(1));
    return jsonResponse(200, {{"token", issued.token}, {"secret", issued.secret}});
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
        "RETURNING uid, provider, account, profile, coalesce(session, '')",
        {services::sha256Hex(token)});
    if (rows.rows() == 0) {
        return error(401, toInt(ErrorCode::InvalidCredential),
                     "the refresh token is not valid or has expired");
    }
    Caller c{rows.text(0, 0), rows.text(0, 1), rows.text(0, 2), false, {}};
    c.admin = options_.admins.count(c.provider + ":" + c.account) > 0;
    c.session = rows.text(0, 4);
    return session(c, rows.text(0, 3));
}

Response Service::signOut(const Request& request) {
    Response bad;
    auto body = parseBody(request, bad);
    if (!body) return bad;
    if (!body->is_object()) return badRequest("sign out with {refreshToken}");
    // The sign-in ends: its refresh token, and the access tokens given for it until they expire.
    auto rows = db().exec("DELETE FROM quorb_refresh WHERE hash = $1 RETURNING session",
                          {services::sha256Hex(stringField(*body, "refreshToken"))});
    if (rows.rows() > 0 && !rows.isNull(0, 0)) revoke(rows.text(0, 0));
    return jsonResponse(200, json::object());
}

void Service::revoke(const std::string& session) {
    db().exec(
        "INSERT INTO quorb_revoked(session, until) "
        "VALUES ($1, now() + make_interval(secs => $2::int))",
        {session, std::to_string(options_.accessLifetime.count())});
    std::lock_guard lock(_revokedMutex);
    _revoked[session] = std::chrono::steady_clock::now() + options_.accessLifetime;
}

bool Service::revoked(const std::string& session) {
    using Clock = std::chrono::steady_clock;
    auto now = Clock::now();
    std::unique_lock lock(_revokedMutex);
    if (now - _revokedRead >= std::chrono::seconds(1)) {
        _revokedRead = now;
        int64_t seen = _revokedSeen;
        lock.unlock();
        try {
            auto rows = db().exec(
                "SELECT id, session, extract(epoch FROM until - now())::bigint FROM quorb_revoked "
                "WHERE id > $1 AND until > now() ORDER BY id",
                {std::to_string(seen)});
            lock.lock();
            for (int i = 0; i < rows.rows(); ++i) {
                _revokedSeen = std::max(_revokedSeen, rows.int64(i, 0));
                _revoked[rows.text(i, 1)] = now + std::chrono::seconds(rows.int64(i, 2));
            }
            std::erase_if(_revoked, [&](const auto& r) { return r.second <= now; });
        } catch (const pg::Error&) {
            // The database is away: what was read before holds.
            if (!lock.owns_lock()) lock.lock();
        }
    }
    auto it = _revoked.find(session);
    return it != _revoked.end() && it->second > now;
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
    std::string address = publicUrl() + "/o/" + base::percentEncode(path);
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
    // What an uploader sent is served from this server's origin: as the picture it says it is
    // when that is a picture type the app uses, else as bytes to save, never as a page or a
    // script, and never sniffed into one.
    static const std::set<std::string> kPictureTypes = {"image/png", "image/jpeg", "image/gif",
                                                        "image/webp"};
    std::string stored = rows.text(0, 0);
    std::string type = stored.substr(0, stored.find(';'));
    std::transform(type.begin(), type.end(), type.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    bool picture = kPictureTypes.count(type) > 0;
    auto slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    Response r;
    r.contentType = picture ? type : "application/octet-stream";
    r.body = rows.text(0, 1);
    r.headers.emplace_back("X-Content-Type-Options", "nosniff");
    r.headers.emplace_back("Content-Disposition", std::string(picture ? "inline" : "attachment") +
                                                      "; filename*=UTF-8''" +
                                                      base::percentEncode(name));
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
    int retryAfter = 3600;
    if (!takeAnalyticsQuota(request.remoteAddress, request.body.size(), retryAfter)) {
        Response r = error(429, toInt(ErrorCode::Failed),
                           "this address sent its share of analytics for the hour");
        r.headers.emplace_back("Retry-After", std::to_string(retryAfter));
        return r;
    }
    // The ids only grow: their span bounds what is kept (from above; the sweep removes the old).
    int64_t kept =
        db().exec("SELECT coalesce(max(id) - min(id) + 1, 0) FROM quorb_event").int64(0, 0);
    if (kept + static_cast<int64_t>(events.size()) > options_.analyticsMaxEvents) {
        Response r = error(429, toInt(ErrorCode::Failed), "the analytics store is full");
        r.headers.emplace_back("Retry-After", "3600");
        return r;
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
