#include "services/Sqlite.h"

#include "base/Percent.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <utility>

namespace quorb::services::sqlite {

namespace {

// A file: URI for the path, every byte outside the unreserved set percent-encoded.
std::string fileUri(const std::filesystem::path& file, const char* query) {
    return "file:" + base::percentEncode(file.string(), "/") + query;
}

}  // namespace

Connection::Connection(const std::filesystem::path& file, bool readOnly) {
    int flags = readOnly ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    flags |= SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI;
    // A reader of a WAL file needs its shared-memory file, which it cannot create in a folder it
    // may not write to. No process can commit in such a folder either (a writer creates files
    // there), so the file is read as unchanging.
    std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
    const char* query = readOnly && ::access(folder.c_str(), W_OK) != 0 ? "?immutable=1" : "";
    if (!readOnly) {
        // The file is this user's only (SQLite gives its journal files the same mode).
        int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0) {
            struct stat st {};
            if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 077) != 0) {
                ::fchmod(fd, st.st_mode & 0700);
            }
            ::close(fd);
        }
    }
    int rc = sqlite3_open_v2(fileUri(file, query).c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw Error("cannot open " + file.string() + ": " + message, rc);
    }
    sqlite3_extended_result_codes(db_, 1);
    // Several processes may share the file; a writer waits for another instead of failing.
    sqlite3_busy_timeout(db_, 10000);
}

Connection::~Connection() {
    if (db_) sqlite3_close_v2(db_);
}

Connection::Connection(Connection&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
    if (this != &other) {
        if (db_) sqlite3_close_v2(db_);
        db_ = std::exchange(other.db_, nullptr);
    }
    return *this;
}

void Connection::fail(const char* what, int code) const {
    throw Error(std::string(what) + ": " + (db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code)),
                code);
}

void Connection::exec(const char* sql) {
    char* message = nullptr;
    int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        std::string text = message ? message : sqlite3_errstr(rc);
        sqlite3_free(message);
        throw Error(std::string("sql failed: ") + text, rc);
    }
}

Statement Connection::prepare(const char* sql) const { return Statement(db_, sql); }

Statement::Statement(sqlite3* db, const char* sql) : db_(db) {
    int rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr);
    if (rc != SQLITE_OK) {
        throw Error(std::string("cannot prepare statement: ") + sqlite3_errmsg(db), rc);
    }
}

Statement::~Statement() {
    if (stmt_) sqlite3_finalize(stmt_);
}

Statement::Statement(Statement&& other) noexcept
    : db_(other.db_), stmt_(std::exchange(other.stmt_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        if (stmt_) sqlite3_finalize(stmt_);
        db_ = other.db_;
        stmt_ = std::exchange(other.stmt_, nullptr);
    }
    return *this;
}

void Statement::check(int rc, int index) const {
    if (rc == SQLITE_OK) return;
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    throw Error("cannot bind parameter " + std::to_string(index) + ": " + sqlite3_errstr(rc), rc);
}

Statement& Statement::bind(int index, std::string_view text) {
    // A text longer than an int can count is refused as SQLite refuses one over its own limit.
    if (text.size() > static_cast<size_t>(INT_MAX)) check(SQLITE_TOOBIG, index);
    check(
        sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8),
        index);
    return *this;
}

Statement& Statement::bind(int index, int64_t value) {
    check(sqlite3_bind_int64(stmt_, index, value), index);
    return *this;
}

Statement& Statement::bind(int index, double value) {
    check(sqlite3_bind_double(stmt_, index, value), index);
    return *this;
}

Statement& Statement::bindNull(int index) {
    check(sqlite3_bind_null(stmt_, index), index);
    return *this;
}

bool Statement::step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    std::string message = sqlite3_errmsg(db_);
    sqlite3_reset(stmt_);
    throw Error("sql step failed: " + message, rc);
}

void Statement::reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

std::string Statement::columnText(int col) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
    int size = sqlite3_column_bytes(stmt_, col);
    return text ? std::string(text, static_cast<size_t>(size)) : std::string();
}

}  // namespace quorb::services::sqlite
