#include "services/LocalIdentityProvider.h"

#include "base/AtomicFile.h"

#include "services/Random.h"
#include "services/Sqlite.h"

#include <filesystem>
#include <mutex>

namespace quorb::services {

using backend::ErrorCode;

namespace {

constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS account(
  provider TEXT NOT NULL, id TEXT NOT NULL, uid TEXT NOT NULL UNIQUE,
  display_name TEXT NOT NULL, email TEXT NOT NULL, photo_url TEXT NOT NULL, phone TEXT NOT NULL,
  PRIMARY KEY(provider, id)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS token(
  hash TEXT PRIMARY KEY, secret_hash TEXT NOT NULL, provider TEXT NOT NULL,
  account_id TEXT NOT NULL, expires_at INTEGER NOT NULL) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS signed_in(
  slot INTEGER PRIMARY KEY CHECK (slot = 1), hash TEXT NOT NULL, uid TEXT NOT NULL);
DROP TABLE IF EXISTS session;
)sql";

constexpr const char* kSessionFile = "session-token";

// The stored form of a session: its token bound to the uid, so that neither can be swapped.
std::string sessionHash(const std::string& uid, const std::string& token) {
    return sha256Hex(uid + "\n" + token);
}

int64_t nowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

struct LocalIdentityProvider::Impl {
    mutable std::mutex mutex;
    sqlite::Connection db;
    std::filesystem::path sessionFile;
};

LocalIdentityProvider::LocalIdentityProvider(const std::filesystem::path& dataDir)
    : impl_(std::make_unique<Impl>()) {
    base::createPrivateFolder(dataDir);
    impl_->sessionFile = dataDir / kSessionFile;
    impl_->db = sqlite::Connection(dataDir / "auth.sqlite");
    impl_->db.exec("PRAGMA journal_mode=WAL");
    impl_->db.exec("PRAGMA synchronous=FULL");
    impl_->db.exec(kSchema);
}

LocalIdentityProvider::~LocalIdentityProvider() = default;

bool LocalIdentityProvider::isKnownProvider(const std::string& provider) {
    return provider == backend::FacebookAuthProvider::kProviderId ||
           provider == backend::GoogleAuthProvider::kProviderId ||
           provider == backend::TwitterAuthProvider::kProviderId;
}

IssuedToken LocalIdentityProvider::issueToken(const std::string& provider,
                                              const LocalAccount& account,
                                              std::chrono::seconds lifetime) {
    if (!isKnownProvider(provider) || account.id.empty()) return {};
    IssuedToken issued;
    issued.token = randomHex(32);
    if (provider == backend::TwitterAuthProvider::kProviderId) issued.secret = randomHex(32);

    std::lock_guard lock(impl_->mutex);
    auto& db = impl_->db;
    db.exec("BEGIN IMMEDIATE");
    try {
        auto update = db.prepare(
            "UPDATE account SET display_name = ?3, email = ?4, photo_url = ?5, phone = ?6 "
            "WHERE provider = ?1 AND id = ?2");
        update.bind(1, provider)
            .bind(2, account.id)
            .bind(3, account.displayName)
            .bind(4, account.email)
            .bind(5, account.photoUrl)
            .bind(6, account.phoneNumber)
            .run();
        if (db.changes() == 0) {
            auto insert = db.prepare(
                "INSERT INTO account(provider, id, uid, display_name, email, photo_url, phone) "
                "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)");
            insert.bind(1, provider)
                .bind(2, account.id)
                .bind(3, randomUid())
                .bind(4, account.displayName)
                .bind(5, account.email)
                .bind(6, account.photoUrl)
                .bind(7, account.phoneNumber)
                .run();
        }
        auto token = db.prepare(
            "INSERT INTO token(hash, secret_hash, provider, account_id, expires_at) "
            "VALUES(?1, ?2, ?3, ?4, ?5)");
        token.bind(1, sha256Hex(issued.token))
            .bind(2, issued.secret.empty() ? std::string() : sha256Hex(issued.secret))
            .bind(3, provider)
            .bind(4, account.id)
            .bind(5, nowSeconds() + static_cast<int64_t>(lifetime.count()))
            .run();
        // Old tokens are of no use to anyone: drop those that expired a day ago.
        auto purge = db.prepare("DELETE FROM token WHERE expires_at < ?1");
        purge.bind(1, nowSeconds() - 86400).run();
        db.exec("COMMIT");
    } catch (...) {
        db.exec("ROLLBACK");
        throw;
    }
    return issued;
}

std::vector<LocalAccount> LocalIdentityProvider::accounts(const std::string& provider) const {
    std::lock_guard lock(impl_->mutex);
    auto s = impl_->db.prepare(
        "SELECT id, display_name, email, photo_url, phone FROM account WHERE provider = ?1 "
        "ORDER BY id");
    s.bind(1, provider);
    std::vector<LocalAccount> out;
    while (s.step()) {
        out.push_back(
            {s.columnText(0), s.columnText(1), s.columnText(2), s.columnText(3), s.columnText(4)});
    }
    return out;
}

std::optional<LocalIdentityProvider::Verified> LocalIdentityProvider::verify(
    const backend::Credential& credential, ErrorCode* error) const {
    auto refuse = [&](ErrorCode code) -> std::optional<Verified> {
        if (error) *error = code;
        return std::nullopt;
    };
    if (!credential.isValid() || !isKnownProvider(credential.provider())) {
        return refuse(ErrorCode::InvalidCredential);
    }
    std::lock_guard lock(impl_->mutex);
    auto s = impl_->db.prepare(
        "SELECT t.secret_hash, t.expires_at, a.id, a.uid, a.display_name, a.email, a.photo_url, "
        "a.phone FROM token t JOIN account a ON a.provider = t.provider AND a.id = t.account_id "
        "WHERE t.hash = ?1 AND t.provider = ?2");
    s.bind(1, sha256Hex(credential.token())).bind(2, credential.provider());
    if (!s.step()) return refuse(ErrorCode::InvalidCredential);
    std::string secretHash = s.columnText(0);
    if (credential.provider() == backend::TwitterAuthProvider::kProviderId &&
        secretHash != sha256Hex(credential.secret())) {
        return refuse(ErrorCode::InvalidCredential);
    }
    if (s.columnInt64(1) <= nowSeconds()) return refuse(ErrorCode::ExpiredCredential);
    Verified v;
    v.provider = credential.provider();
    v.account = {s.columnText(2), s.columnText(4), s.columnText(5), s.columnText(6),
                 s.columnText(7)};
    v.uid = s.columnText(3);
    if (error) *error = ErrorCode::None;
    return v;
}

void LocalIdentityProvider::saveSession(const std::string& uid) {
    std::lock_guard lock(impl_->mutex);
    // A new random token each time: the file holds the token, the store only its hash.
    std::string token = randomHex(32);
    auto s =
        impl_->db.prepare("INSERT OR REPLACE INTO signed_in(slot, hash, uid) VALUES(1, ?1, ?2)");
    s.bind(1, sessionHash(uid, token)).bind(2, uid).run();
    base::writeFileAtomically(impl_->sessionFile, token);
}

void LocalIdentityProvider::clearSession() {
    std::lock_guard lock(impl_->mutex);
    impl_->db.exec("DELETE FROM signed_in");
    std::error_code ec;
    std::filesystem::remove(impl_->sessionFile, ec);
}

std::optional<LocalIdentityProvider::Verified> LocalIdentityProvider::sessionUser() const {
    std::lock_guard lock(impl_->mutex);
    std::string token;
    try {
        token = base::readWholeFile(impl_->sessionFile);
    } catch (const std::exception&) {
        return std::nullopt;  // no session kept
    }
    auto s = impl_->db.prepare(
        "SELECT x.hash, a.provider, a.id, a.uid, a.display_name, a.email, a.photo_url, a.phone "
        "FROM signed_in x JOIN account a ON a.uid = x.uid");
    if (!s.step() || token.empty() || s.columnText(0) != sessionHash(s.columnText(3), token)) {
        return std::nullopt;
    }
    Verified v;
    v.provider = s.columnText(1);
    v.account = {s.columnText(2), s.columnText(4), s.columnText(5), s.columnText(6),
                 s.columnText(7)};
    v.uid = s.columnText(3);
    return v;
}

}  // namespace quorb::services
