#include "server/Settings.h"

#include "server/Log.h"
#include "server/Migrations.h"

#include <CLI/CLI.hpp>

#include <cstdlib>

#ifndef QUORB_VERSION
#define QUORB_VERSION "0.0.0"
#endif

namespace quorb::server {

namespace {

// HOST:PORT, with an IPv6 host in brackets ("[::1]:8787", "[::]:8787" for every address).
bool splitListen(const std::string& text, std::string& host, uint16_t& port) {
    auto colon = text.rfind(':');
    if (colon == std::string::npos || colon + 1 == text.size()) return false;
    host = text.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    } else if (host.find(':') != std::string::npos) {
        return false;  // an IPv6 address without brackets: its last group reads as the port
    }
    if (host == "localhost") host = "127.0.0.1";
    char* end = nullptr;
    long p = std::strtol(text.c_str() + colon + 1, &end, 10);
    if (*end != '\0' || p < 0 || p > 65535) return false;
    port = static_cast<uint16_t>(p);
    return true;
}

}  // namespace

std::string versionText() {
    return std::string("quorb-server ") + QUORB_VERSION + " (database schema version " +
           std::to_string(latestSchemaVersion()) + ")";
}

std::vector<std::string> Settings::fixedChangesFrom(const Settings& b) const {
    std::vector<std::string> changed;
    auto note = [&](bool differs, const char* name) {
        if (differs) changed.push_back(name);
    };
    note(listenHost != b.listenHost || listenPort != b.listenPort, "listen");
    note(database != b.database, "database");
    note(readDatabase != b.readDatabase, "read-database");
    note(identityDir != b.identityDir, "identity-dir");
    note(providersFile != b.providersFile, "providers");
    note(localProvider != b.localProvider, "local-provider");
    note(publicUrl != b.publicUrl, "public-url");
    note(admins != b.admins, "admin");
    note(threads != b.threads, "threads");
    note(keepAliveMs != b.keepAliveMs, "keep-alive-ms");
    note(maxConnections != b.maxConnections || connectionsPerAddress != b.connectionsPerAddress ||
             streamsPerAddress != b.streamsPerAddress || requestsPerSecond != b.requestsPerSecond ||
             streamBufferBytes != b.streamBufferBytes ||
             streamBufferTotalBytes != b.streamBufferTotalBytes || idleTimeoutS != b.idleTimeoutS,
         "the connection and address limits");
    note(databaseConnectTimeoutS != b.databaseConnectTimeoutS ||
             databaseStatementTimeoutMs != b.databaseStatementTimeoutMs ||
             databaseIdleTimeoutMs != b.databaseIdleTimeoutMs,
         "the database timeouts");
    note(maxRecordBytes != b.maxRecordBytes || maxValueBytes != b.maxValueBytes ||
             analyticsBytesPerHour != b.analyticsBytesPerHour ||
             analyticsMaxEvents != b.analyticsMaxEvents || watchesPerCaller != b.watchesPerCaller,
         "the size limits, the analytics quota and the watches per caller");
    note(portFile != b.portFile, "port-file");
    note(countWindowS != b.countWindowS || shareBase != b.shareBase || appAddress != b.appAddress,
         "the count window and the tag pages' addresses");
    note(tlsCertificate.empty() != b.tlsCertificate.empty(), "tls-certificate (on or off)");
    note(metrics != b.metrics, "metrics");
    return changed;
}

bool parseSettings(int argc, const char* const* argv, Settings& s, int& exitCode) {
    CLI::App app("quorb-server: the shared backend over PostgreSQL (see server/DEPLOY.md).",
                 "quorb-server");
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.get_formatter()->column_width(34);
    app.set_version_flag("--version", versionText());
    app.set_config("--settings", "", "a settings file: name = value lines (TOML)")
        ->envname("QUORB_SETTINGS");
    app.allow_config_extras(CLI::config_extras_mode::error);

    std::string listen = "127.0.0.1:8787";
    s.database = "dbname=quorb";
    auto opt = [&](const std::string& name, auto& value, const std::string& help) {
        std::string env = "QUORB_" + name.substr(2);
        for (char& c : env) c = c == '-' ? '_' : static_cast<char>(std::toupper(c));
        return app.add_option(name, value, help)->envname(env)->capture_default_str();
    };
    opt("--listen", listen,
        "where to listen, HOST:PORT: an IPv4 address, or an IPv6 one in brackets ([::1]:8787; "
        "[::]:8787 takes IPv6 and IPv4 clients on every address); port 0 picks a free one");
    opt("--database", s.database,
        "the PostgreSQL primary (a connection string); with several hosts and "
        "target_session_attrs=read-write the primary is found again after a failover");
    opt("--read-database", s.readDatabase,
        "where tags are read (a standby, say host=STANDBY,PRIMARY "
        "target_session_attrs=prefer-standby); default: the primary");
    opt("--own-writes-ms", s.ownWritesMs,
        "how long a caller's own reads of tags go to the primary after their write through this "
        "server")
        ->check(CLI::NonNegativeNumber);
    opt("--providers", s.providersFile,
        "the sign-in providers whose tokens are verified: a JSON file (see server/README.md)");
    app.add_flag("--local-provider", s.localProvider,
                 "also sign people in with the local identity provider, which gives a token for "
                 "any account asked for: for a server of one's own and tests, never a deployment")
        ->envname("QUORB_LOCAL_PROVIDER");
    opt("--identity-dir", s.identityDir,
        "a local identity provider's folder whose accounts (its auth.sqlite) are brought into "
        "the database once, with their uids");
    opt("--public-url", s.publicUrl,
        "the address clients use; download addresses start with it (default http://HOST:PORT)");
    opt("--admin", s.admins, "an administrator's account, PROVIDER:ID (repeatable)")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->delimiter(',');
    opt("--seed", s.seedDir, "seed folder loaded when the database holds no record yet");
    opt("--config", s.configFile, "remote configuration values (a JSON object) loaded at start");
    opt("--threads", s.threads, "HTTP threads (default twice the cores)")
        ->check(CLI::Range(1u, 1024u));
    opt("--keep-alive-ms", s.keepAliveMs, "keep-alive interval of listener streams (at least 100)")
        ->check(CLI::NonNegativeNumber);
    opt("--port-file", s.portFile, "write the port listened on to FILE once serving");
    opt("--max-connections", s.maxConnections, "open connections in all")
        ->check(CLI::PositiveNumber);
    opt("--max-connections-per-address", s.connectionsPerAddress,
        "open connections from one address (0: no limit)");
    opt("--max-streams-per-address", s.streamsPerAddress,
        "listener streams from one address (0: no limit)");
    opt("--requests-per-second", s.requestsPerSecond,
        "requests from one address per second, with bursts of twice that; more get 429 with "
        "Retry-After (0: no limit)")
        ->check(CLI::NonNegativeNumber);
    opt("--stream-buffer-bytes", s.streamBufferBytes,
        "what may wait for one listener stream's reader; a reader further behind is dropped "
        "(at least 1024)");
    opt("--stream-buffer-total-bytes", s.streamBufferTotalBytes,
        "what may wait for the readers of all listener streams together; past it, a stream "
        "that falls behind is dropped");
    opt("--idle-timeout-s", s.idleTimeoutS, "a connection silent this long is closed")
        ->check(CLI::PositiveNumber);
    opt("--count-window", s.countWindowS,
        "views and clicks of one visitor count once per counter within this many seconds (0: "
        "each one)")
        ->check(CLI::NonNegativeNumber);
    opt("--share-base", s.shareBase,
        "the address before a tag's name on its web page and QR code (default: the public "
        "address followed by \"/\")");
    opt("--app-address", s.appAddress, "where the tags' pages offer the app");
    opt("--database-connect-timeout-s", s.databaseConnectTimeoutS,
        "how long connecting to PostgreSQL may take, per host (libpq waits at least 2 s)")
        ->check(CLI::PositiveNumber);
    opt("--database-statement-timeout-ms", s.databaseStatementTimeoutMs,
        "how long one statement may take (0: no limit); a database that does not answer at all "
        "is given up to a second more, and the connection is made again")
        ->check(CLI::NonNegativeNumber);
    opt("--database-idle-timeout-ms", s.databaseIdleTimeoutMs,
        "how long a transaction may stay idle (0: no limit)")
        ->check(CLI::NonNegativeNumber);
    opt("--max-record-bytes", s.maxRecordBytes,
        "the JSON of one record, a tag say (at least 1024)");
    opt("--max-value-bytes", s.maxValueBytes, "one text in a record (at least 64)");
    opt("--analytics-bytes-per-hour", s.analyticsBytesPerHour,
        "analytics one address may send in an hour; more gets 429");
    opt("--analytics-max-events", s.analyticsMaxEvents,
        "analytics events kept in all; more gets 429")
        ->check(CLI::NonNegativeNumber);
    opt("--max-watches-per-caller", s.watchesPerCaller,
        "distinct queries one caller (a person; an address when signed out) may listen to at "
        "once; more get 429 (0: no limit)");
    opt("--log-level", s.logLevel,
        "error, warn, info (one line per request on standard error) or debug")
        ->check(CLI::IsMember({"error", "warn", "info", "debug"}));
    opt("--metrics", s.metrics, "serve GET /metrics (Prometheus text format)");
    opt("--metrics-allow", s.metricsAllow,
        "addresses or networks that may read /metrics (10.0.0.0/8, ::1, any, none)")
        ->delimiter(',')
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    // A secret: never shown as a default.
    app.add_option("--metrics-token", s.metricsToken,
                   "a bearer token that also lets a client read /metrics; better given as "
                   "QUORB_METRICS_TOKEN or in the settings file than on the command line")
        ->envname("QUORB_METRICS_TOKEN");
    opt("--tls-certificate", s.tlsCertificate,
        "serve HTTPS with this PEM certificate chain (reloaded on SIGHUP)");
    opt("--tls-key", s.tlsKey, "the certificate's PEM private key (reloaded on SIGHUP)");
    opt("--grace-ms", s.graceMs,
        "on SIGTERM or SIGINT, how long requests under way may take to finish")
        ->check(CLI::NonNegativeNumber);
    opt("--sweep-interval-s", s.sweepIntervalS,
        "how often old idempotency keys, analytics and orphaned pictures are removed (0: never)")
        ->check(CLI::NonNegativeNumber);
    opt("--idempotency-hours", s.idempotencyHours,
        "how long an increment's idempotency key is kept (a retry after it counts again)")
        ->check(CLI::PositiveNumber);
    opt("--analytics-days", s.analyticsDays, "how long analytics events are kept (0: for ever)")
        ->check(CLI::NonNegativeNumber);
    opt("--orphan-picture-hours", s.orphanPictureHours,
        "a tag's picture whose tag is gone is removed once unchanged this long")
        ->check(CLI::PositiveNumber);

    try {
        app.parse(argc, argv);
        if (!splitListen(listen, s.listenHost, s.listenPort)) {
            throw CLI::ValidationError("--listen", "takes HOST:PORT, an IPv6 host in brackets");
        }
        if (s.tlsCertificate.empty() != s.tlsKey.empty()) {
            throw CLI::ValidationError("--tls-certificate", "goes with --tls-key");
        }
        s.keepAliveMs = std::max(100, s.keepAliveMs);
        if (!s.shareBase.empty() && !s.shareBase.ends_with("/")) s.shareBase += "/";
        s.streamBufferBytes = std::max<size_t>(1024, s.streamBufferBytes);
        s.maxRecordBytes = std::max<size_t>(1024, s.maxRecordBytes);
        s.maxValueBytes = std::max<size_t>(64, s.maxValueBytes);
    } catch (const CLI::ParseError& e) {
        exitCode = app.exit(e);
        if (exitCode != 0) exitCode = 2;
        return false;
    }
    return true;
}

}  // namespace quorb::server
