#include "server/Store.h"

#include "backend/contract/DatabasePath.h"
#include "backend/contract/ErrorCode.h"
#include "services/Json.h"
#include "services/TreeStore.h"

namespace quorb::server {

using backend::ErrorCode;
using backend::QuerySpec;
using backend::Variant;
using services::dumpJson;
using services::parseJson;

namespace {

// A record's row as readers see it, its counters with what was counted since (the counting rule of
// quorb_counted). The counters are looked up with the row, and the function runs only for a
// record that has counts pending: most rows have none, and the call costs far more than the
// look-up.
constexpr const char* kCountedValue =
    "CASE WHEN EXISTS (SELECT 1 FROM quorb_counter q WHERE q.record = quorb_record.path AND "
    "q.n <> 0) THEN quorb_counted(quorb_record.path, quorb_record.value) ELSE quorb_record.value "
    "END";

int codeFor(int status) {
    switch (status) {
        case 400:
            return toInt(ErrorCode::InvalidPath);
        case 401:
            return toInt(ErrorCode::InvalidCredential);
        case 404:
            return toInt(ErrorCode::NotFound);
        case 412:
            return toInt(ErrorCode::TransactionConflict);
        case 413:
            return toInt(ErrorCode::InvalidValue);
        case 503:
            return toInt(ErrorCode::Unavailable);
        default:
            return toInt(ErrorCode::Failed);
    }
}

Outcome refuse(const Caller& caller, const std::string& why) {
    if (!caller.signedIn()) return Outcome::fail(401, "sign in first: " + why);
    return Outcome::fail(403, why);
}

// The paths of `prefix`'s subtree as a range of the primary key.
std::pair<std::string, std::string> subtreeRange(const std::string& container) {
    std::string base = container == "/" ? "/" : container + "/";
    std::string end = base;
    end.back() = static_cast<char>('/' + 1);
    return {base, end};
}

// A record as `caller` sees it: a tag's password never leaves the server, and a person's
// contact details go only to that person (and administrators).
Variant publicRecord(const std::string& path, const std::string& parent, Variant value,
                     const Caller& caller) {
    if (!value.isMap()) return value;
    if (parent == "/tags") value.mapValue().erase("password");
    if (parent == "/users" && !caller.admin && backend::path::lastKey(path) != caller.uid) {
        value.mapValue().erase("email");
        value.mapValue().erase("phoneNumber");
    }
    return value;
}

StoreLimits limits;

// What the database would refuse, or a value larger than the limit: the first found.
std::string checkTexts(const Variant& value, Outcome::Status& status) {
    if (value.isString()) {
        const std::string& text = value.stringValue();
        if (text.find('\0') != std::string::npos) {
            status = 400;
            return "texts may not hold the character U+0000";
        }
        if (text.size() > limits.maxValueBytes) {
            status = 413;
            return "a text is at most " + std::to_string(limits.maxValueBytes) + " bytes";
        }
    } else if (value.isMap()) {
        for (const auto& [k, child] : value.mapValue()) {
            if (auto why = checkTexts(child, status); !why.empty()) return why;
        }
    } else if (value.isList()) {
        for (const auto& child : value.listValue()) {
            if (auto why = checkTexts(child, status); !why.empty()) return why;
        }
    }
    return {};
}

std::string parentOf(const std::string& p) { return backend::path::parentPath(p); }

// The records that make up a value written at a container.
bool flatten(const std::string& at, const Variant& value,
             std::vector<std::pair<std::string, Variant>>& out) {
    if (value.isNull()) return true;
    if (!value.isMap()) return false;
    for (const auto& [k, child] : value.mapValue()) {
        std::string p = at == "/" ? "/" + k : at + "/" + k;
        Location loc = locate(p);
        if (loc.container) {
            if (!flatten(p, child, out)) return false;
        } else {
            out.emplace_back(p, child);
        }
    }
    return true;
}

void insertRecords(pg::Connection& db, const std::vector<std::pair<std::string, Variant>>& rows) {
    if (rows.empty()) return;
    nlohmann::json list = nlohmann::json::array();
    for (const auto& [p, v] : rows) {
        list.push_back({{"path", p}, {"parent", parentOf(p)}, {"value", services::toJson(v)}});
    }
    db.exec(
        "INSERT INTO quorb_record(path, parent, value) SELECT x.path, x.parent, x.value FROM "
        "jsonb_to_recordset($1::jsonb) AS x(path text, parent text, value jsonb)",
        {list.dump()});
}

}  // namespace

Outcome Outcome::fail(int status, std::string message) {
    return Outcome{status, codeFor(status), std::move(message)};
}

void Store::setLimits(StoreLimits l) { limits = l; }
const StoreLimits& Store::currentLimits() { return limits; }

Outcome Store::checkPath(const std::string& path) {
    if (auto why = backend::path::validatePath(path); !why.empty()) return Outcome::fail(400, why);
    if (backend::path::normalize(path).size() > limits.maxPathBytes) {
        return Outcome::fail(400,
                             "a path is at most " + std::to_string(limits.maxPathBytes) + " bytes");
    }
    return {};
}

Outcome Store::checkRead(const Caller& caller, const QuerySpec& q) {
    if (Outcome o = checkPath(q.path); !o.ok()) return o;
    Location loc = locate(q.path);
    if (q.equalTo) {
        if (!loc.container || !indexedExpression(loc.path, q.orderByChild)) {
            return Outcome::fail(400, "no index on the child \"" + q.orderByChild + "\" of " +
                                          loc.path + ": only indexed children can be queried");
        }
        if (caller.admin || loc.area != Area::Lists) return {};
        if (!caller.signedIn()) return refuse(caller, "a person's lists are theirs to read");
        if (q.orderByChild != "userObjectId" || *q.equalTo != Variant(caller.uid)) {
            return Outcome::fail(403, "a person's lists are read only by that person");
        }
        return {};
    }
    if (caller.admin) return {};
    if (loc.container) return refuse(caller, "only an administrator may read all of " + loc.path);
    switch (loc.area) {
        case Area::Tags:
        case Area::Catalogue:
            return {};
        case Area::Profiles:
        case Area::Presence:
        case Area::Lists:
            if (!caller.signedIn()) return refuse(caller, "this node is read by signed-in people");
            return {};
        case Area::Other:
            break;
    }
    return refuse(caller, "only an administrator may read " + loc.path);
}

ReadResult Store::read(pg::Connection& db, const Caller& caller, const QuerySpec& q) {
    ReadResult r;
    r.outcome = checkRead(caller, q);
    if (!r.outcome.ok()) return r;
    Location loc = locate(q.path);
    if (q.equalTo) {
        std::string sql = std::string("SELECT path, ") + kCountedValue +
                          " FROM quorb_record WHERE parent = $1 AND " +
                          indexedExpression(loc.path, q.orderByChild) + " = $2::jsonb";
        auto rows = db.exec(sql, {loc.path, dumpJson(*q.equalTo)});
        Variant out;
        for (int i = 0; i < rows.rows(); ++i) {
            std::string p = rows.text(i, 0);
            out.mapValue()[backend::path::lastKey(p)] =
                publicRecord(p, loc.path, parseJson(rows.text(i, 1)), caller);
        }
        r.value = toPublic(std::move(out));
        return r;
    }
    if (loc.container) {
        auto [from, to] = subtreeRange(loc.path);
        auto rows = db.exec(std::string("SELECT path, parent, ") + kCountedValue +
                                " FROM quorb_record WHERE path >= $1 AND path < $2",
                            {from, to});
        Variant out;
        size_t depth = backend::path::split(loc.path).size();
        for (int i = 0; i < rows.rows(); ++i) {
            auto keys = backend::path::split(rows.text(i, 0));
            keys.erase(keys.begin(), keys.begin() + static_cast<long>(depth));
            placeAt(
                out, keys,
                publicRecord(rows.text(i, 0), rows.text(i, 1), parseJson(rows.text(i, 2)), caller));
        }
        r.value = toPublic(std::move(out));
        return r;
    }
    // One row, with no value when there is no record.
    auto rows = db.exec(
        std::string("SELECT r.v, quorb_revision($1, $2::text[], r.v #> $2::text[]) FROM (SELECT "
                    "1) AS one LEFT JOIN (SELECT ") +
            kCountedValue + " AS v FROM quorb_record WHERE path = $1) AS r ON true",
        {loc.record, pg::textArray(loc.keys)});
    if (rows.isNull(0, 0)) {
        r.revision = rows.text(0, 1);
        return r;
    }
    Variant record = parseJson(rows.text(0, 0));
    if (!caller.admin && loc.area == Area::Lists && record["userObjectId"] != Variant(caller.uid)) {
        r.outcome = Outcome::fail(403, "a person's lists are read only by that person");
        return r;
    }
    r.value = toPublic(
        valueAt(publicRecord(loc.record, loc.parent, std::move(record), caller), loc.keys));
    r.revision = rows.text(0, 1);
    return r;
}

Outcome Store::write(pg::Connection& db, const Caller& caller, const std::string& path,
                     const Variant& value, const std::optional<std::string>& ifMatch,
                     std::vector<std::string>& written) {
    if (auto why = services::TreeStore::validateWrite(path, value); !why.empty()) {
        return Outcome::fail(400, why);
    }
    if (!caller.signedIn()) return Outcome::fail(401, "sign in to write");
    Outcome::Status refused = 400;
    if (auto why = checkTexts(value, refused); !why.empty()) {
        return Outcome{refused, toInt(ErrorCode::InvalidValue), why};
    }
    if (Outcome o = checkPath(path); !o.ok()) return o;
    Location loc = locate(path);
    Variant stored = toStored(value);
    if (loc.container) {
        if (!caller.admin)
            return refuse(caller, "only an administrator may write all of " + loc.path);
        if (ifMatch) return Outcome::fail(400, "If-Match is for records and nodes inside them");
        std::vector<std::pair<std::string, Variant>> rows;
        if (!flatten(loc.path, stored, rows)) {
            return Outcome::fail(400, loc.path + " holds records: it takes a map of them");
        }
        auto [from, to] = subtreeRange(loc.path);
        db.exec("BEGIN");
        try {
            db.exec("DELETE FROM quorb_record WHERE path >= $1 AND path < $2", {from, to});
            db.exec("DELETE FROM quorb_counter WHERE record >= $1 AND record < $2", {from, to});
            insertRecords(db, rows);
            db.exec("SELECT pg_notify('quorb_change', $1)", {loc.path});
            db.exec("COMMIT");
        } catch (const pg::Error& e) {
            db.exec("ROLLBACK");
            if (e.sqlState == "23505") return Outcome::fail(409, "two tags have one name");
            throw;
        }
        written.push_back(loc.path);
        return {};
    }
    if (!caller.admin) {
        if (isCounterPath(loc)) {
            return Outcome::fail(403, "counters are only raised by one, with an increment");
        }
        if (loc.area == Area::Catalogue || loc.area == Area::Other) {
            return Outcome::fail(403, "only an administrator may write " + loc.path);
        }
        if ((loc.area == Area::Profiles || loc.area == Area::Presence) &&
            loc.recordKey() != caller.uid) {
            return Outcome::fail(403, "only the person may write their own node");
        }
    }
    std::optional<std::string> json;
    if (!stored.isNull()) json = dumpJson(stored);
    auto rows = db.exec(
        "SELECT status, message FROM quorb_write($1, $2, $3::text[], $4::jsonb, $5, "
        "$6, $7, $8, $9::int)",
        {loc.record, loc.parent, pg::textArray(loc.keys), json, caller.uid,
         caller.admin ? "true" : "false", ifMatch, notifiesOtherServers(loc) ? "true" : "false",
         std::to_string(limits.maxRecordBytes)});
    int status = static_cast<int>(rows.int64(0, 0));
    if (status == 400) return Outcome{400, toInt(ErrorCode::InvalidValue), rows.text(0, 1)};
    if (status != 200) return Outcome::fail(status, rows.text(0, 1));
    written.push_back(loc.record);
    return {};
}

Outcome Store::checkIncrement(const Caller& caller, const std::string& path,
                              const std::string& idempotencyKey, Location& where,
                              std::optional<std::string>& key) {
    if (Outcome o = checkPath(path); !o.ok()) return o;
    if (!caller.signedIn()) return Outcome::fail(401, "sign in to count");
    Location loc = locate(path);
    if (loc.container) return Outcome::fail(400, loc.path + " holds records, not a number");
    if (!caller.admin) {
        bool ownProfile = loc.area == Area::Profiles && loc.recordKey() == caller.uid;
        bool counter = isCounterPath(loc) &&
                       (loc.keys.size() == 1 || (loc.keys.size() == 3 && loc.keys[0] == "links"));
        if (!ownProfile && !counter) {
            return Outcome::fail(403, "only the counters of tags and links may be raised here");
        }
    }
    if (idempotencyKey.size() > 200) return Outcome::fail(400, "the idempotency key is too long");
    key.reset();
    if (!idempotencyKey.empty()) key = caller.uid + ":" + loc.path + ":" + idempotencyKey;
    where = std::move(loc);
    return {};
}

IncrementResult Store::incrementMany(pg::Connection& db, const Location& where,
                                     const std::vector<IncrementItem>& items, int windowSeconds) {
    std::vector<std::optional<std::string>> keys, visitors;
    bool anyVisitor = false;
    for (const auto& item : items) {
        keys.push_back(item.key);
        visitors.push_back(item.visitor);
        anyVisitor = anyVisitor || item.visitor.has_value();
    }
    auto rows = db.exec(
        "SELECT status, message, results FROM quorb_increment_many($1, $2::text[], $3::text[], "
        "$4::text[], $5::int, $6::boolean)",
        {where.record, pg::textArray(where.keys), pg::textArray(keys),
         anyVisitor ? std::optional<std::string>(pg::textArray(visitors)) : std::nullopt,
         std::to_string(windowSeconds), notifiesOtherServers(where) ? "true" : "false"});
    IncrementResult r;
    int status = static_cast<int>(rows.int64(0, 0));
    if (status == 409) {
        r.outcome = Outcome{409, toInt(ErrorCode::TransactionAborted), rows.text(0, 1)};
        return r;
    }
    if (status != 200) {
        r.outcome = Outcome::fail(status, rows.text(0, 1));
        return r;
    }
    r.counted = rows.text(0, 1).empty();
    for (const auto& v : nlohmann::json::parse(rows.text(0, 2))) {
        r.values.push_back(services::fromJson(v));
    }
    if (r.values.size() != items.size()) r.outcome = Outcome::fail(500, "a short answer");
    return r;
}

void Store::writeSeed(pg::Connection& db,
                      const std::vector<std::pair<std::string, Variant>>& nodes) {
    std::vector<std::pair<std::string, Variant>> rows;
    for (const auto& [p, v] : nodes) {
        Location loc = locate(p);
        Variant stored = toStored(v);
        if (loc.container) {
            flatten(loc.path, stored, rows);
        } else if (!stored.isNull()) {
            Variant whole;
            placeAt(whole, loc.keys, stored);
            rows.emplace_back(loc.record, whole);
        }
    }
    db.exec("BEGIN");
    try {
        db.exec("DELETE FROM quorb_record");
        db.exec("DELETE FROM quorb_counter");
        insertRecords(db, rows);
        db.exec("COMMIT");
    } catch (...) {
        db.exec("ROLLBACK");
        throw;
    }
}

}  // namespace quorb::server
