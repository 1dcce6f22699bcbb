/*
 * Keeps sign-in identities in PostgreSQL, where a link key and a subject lead to a uid and a JSON
 * profile. issueLocalToken writes the identity through link and then the token's hash;
 * verifyLocalToken finds the token by that hash and joins back to the identity. importLocalStore
 * copies a SQLite store into the same tables in one transaction. The methods share no state in
 * memory, only the tables behind the connection they are given.
 */
#include "server/Identities.h"

#include "services/Random.h"
#include "services/Sqlite.h"

#include <nlohmann/json.hpp>

namespace quorb::server {

using nlohmann::json;
using services::sha256Hex;


// Bytes that are not valid UTF-8 become the replacement character; with the default handler dump
// would throw, and an odd display name would stop the sign-in.
std::string Profile::toJson() const {
    return json{{"account", account},
                {"displayName", displayName},
                {"email", email},
                {"photoUrl", photoUrl},
                {"phoneNumber", phoneNumber}}
        .dump(-1, ' ', false, json::error_handler_t::replace);
}

// A missing field becomes an empty string; malformed JSON or a field that is not a string throws.
// Values go by position, so their order must follow Profile's fields.
Profile Profile::fromJson(const std::string& text) {
    json j = json::parse(text);
    return {j.value("account", ""), j.value("displayName", ""), j.value("email", ""),
            j.value("photoUrl", ""), j.value("phoneNumber", "")};
}

std::string Identities::link(pg::Connection& db, const std::string& linkKey,
                             const std::string& provider, const Profile& profile) {
    auto rows =
        db.exec("SELECT quorb_link($1, $2, $3, $4::jsonb, $5)",
                {linkKey, profile.account, provider, profile.toJson(), services::randomUid()});
    return rows.text(0, 0);
}

Identities::IssuedToken Identities::issueLocalToken(pg::Connection& db, const std::string& provider,
                                                    const Profile& profile,
                                                    std::chrono::seconds lifetime) {
    IssuedToken issued;
    issued.token = services::randomHex(32);
    // An empty secret means that none is needed: it is stored as an empty string, unhashed, and
    // verifyLocalToken then skips the comparison.
    if (provider == "twitter.com") issued.secret = services::randomHex(32);
    link(db, localKey(provider), provider, profile);
    db.exec(
        "INSERT INTO quorb_local_token(hash, secret_hash, link, subject, expires) "
        "VALUES ($1, $2, $3, $4, now() + make_interval(secs => $5::int))",
        {sha256Hex(issued.token), issued.secret.empty() ? std::string() : sha256Hex(issued.secret),
         localKey(provider), profile.account, std::to_string(lifetime.count())});
    // Old tokens are of no use to anyone: drop those that expired a day ago.
    db.exec("DELETE FROM quorb_local_token WHERE expires < now() - interval '1 day'");
    return issued;
}

// Writes `out` only on Accepted. The profile is the identity's present one, which a later sign-in
// may have replaced since the token was issued.
Identities::LocalCheck Identities::verifyLocalToken(pg::Connection& db, const std::string& provider,
                                                    const std::string& token,
                                                    const std::string& secret, LinkedAccount& out) {
    auto rows = db.exec(
        "SELECT t.secret_hash, t.expires > now(), i.uid, i.profile FROM quorb_local_token t "
        "JOIN quorb_identity i ON i.link = t.link AND i.subject = t.subject "
        "WHERE t.hash = $1 AND t.link = $2",
        {sha256Hex(token), localKey(provider)});
    if (rows.rows() == 0) return LocalCheck::Unknown;
    std::string secretHash = rows.text(0, 0);
    // Comes before the expiry check, so a wrong secret on an expired token gives Unknown, not
    // Expired.
    if (!secretHash.empty() && secretHash != sha256Hex(secret)) return LocalCheck::Unknown;
    if (rows.text(0, 1) != "t") return LocalCheck::Expired;
    out.uid = rows.text(0, 2);
    out.provider = provider;
    out.profile = Profile::fromJson(rows.text(0, 3));
    return LocalCheck::Accepted;
}

std::vector<Profile> Identities::localAccounts(pg::Connection& db, const std::string& provider) {
    auto rows =
        db.exec("SELECT profile FROM quorb_identity WHERE link = $1 ORDER BY subject LIMIT 1000",
                {localKey(provider)});
    std::vector<Profile> out;
    for (int i = 0; i < rows.rows(); ++i) out.push_back(Profile::fromJson(rows.text(i, 0)));
    return out;
}

int Identities::importLocalStore(pg::Connection& db, const std::filesystem::path& folder) {
    std::error_code ec;
    // The resolved path is the key of the import mark, so one folder reached by two spellings
    // counts once. A folder without the file leaves no mark and can still be imported later.
    auto file = std::filesystem::weakly_canonical(folder / "auth.sqlite", ec);
    if (ec || !std::filesystem::is_regular_file(file, ec)) return 0;
    struct Row {
        std::string provider, uid;
        Profile profile;
    };
    std::vector<Row> rows;
    {
        services::sqlite::Connection store(file);
        auto s = store.prepare(
            "SELECT provider, id, uid, display_name, email, photo_url, phone FROM account");
        while (s.step()) {
            rows.push_back({s.columnText(0),
                            s.columnText(2),
                            {s.columnText(1), s.columnText(3), s.columnText(4), s.columnText(5),
                             s.columnText(6)}});
        }
    }
    // The connection must not be in a transaction already: PostgreSQL only warns at a second
    // BEGIN, and the COMMIT below would end the caller's.
    db.exec("BEGIN");
    try {
        auto mark = db.exec(
            "INSERT INTO quorb_identity_import(folder, accounts) VALUES ($1, $2) "
            "ON CONFLICT (folder) DO NOTHING RETURNING 1",
            {file.string(), std::to_string(rows.size())});
        // The mark is inserted first so that a second server importing the same folder waits on
        // it, then gets no row once the first has committed.
        if (mark.rows() == 0) {
            db.exec("ROLLBACK");
            return 0;  // brought in before
        }
        int added = 0;
        for (const Row& r : rows) {
            if (r.uid.empty() || r.profile.account.empty()) continue;
            db.exec("INSERT INTO quorb_account(uid) VALUES ($1) ON CONFLICT DO NOTHING", {r.uid});
            auto in = db.exec(
                "INSERT INTO quorb_identity(link, subject, provider, uid, profile) "
                "VALUES ($1, $2, $3, $4, $5::jsonb) ON CONFLICT DO NOTHING RETURNING 1",
                {localKey(r.provider), r.profile.account, r.provider, r.uid, r.profile.toJson()});
            // Counts new links only. Of 5 rows, one without a uid and one already linked, the mark
            // records 5 and the result is 3.
            added += in.rows();
        }
        db.exec("COMMIT");
        return added;
    } catch (...) {
        // Takes the mark back too, so a failed import can be tried again.
        db.exec("ROLLBACK");
        throw;
    }
}

}  // namespace quorb::server
