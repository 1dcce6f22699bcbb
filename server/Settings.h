#pragma once

#include "server/HttpServer.h"

#include <chrono>
#include <string>
#include <vector>

namespace quorb::server {

// Everything quorb-server is told at start: each setting is a flag, an environment variable
// (QUORB_ and the flag's name in capitals, "--own-writes-ms" is QUORB_OWN_WRITES_MS) or an entry
// of the settings file (--settings FILE: `own-writes-ms = 2000`, `admin = ["a:b", "c:d"]`). A
// flag wins over the file, the file over the environment.
struct Settings {
    std::string listenHost = "127.0.0.1";
    uint16_t listenPort = 8787;
    std::string database;
    std::string readDatabase;
    int ownWritesMs = 2000;
    std::string identityDir;
    std::string providersFile;  // the sign-in providers (JSON; see README.md)
    bool localProvider = false;
    std::string publicUrl;
    std::vector<std::string> admins;
    std::string seedDir;
    std::string configFile;  // remote configuration values, a JSON object
    unsigned threads = HttpServer::defaultThreads();
    int keepAliveMs = 15000;
    std::string portFile;
    unsigned maxConnections = 10000;
    unsigned connectionsPerAddress = 256;
    size_t streamsPerAddress = 128;
    double requestsPerSecond = 200;
    size_t streamBufferBytes = 256 << 10;
    size_t streamBufferTotalBytes = 256 << 20;
    unsigned idleTimeoutS = 30;
    int countWindowS = 1800;
    std::string shareBase;
    std::string appAddress = "https://quorb.app/";
    int databaseConnectTimeoutS = 5;
    int databaseStatementTimeoutMs = 10000;
    int databaseIdleTimeoutMs = 60000;
    size_t maxRecordBytes = 512 << 10;
    size_t maxValueBytes = 64 << 10;
    size_t analyticsBytesPerHour = 1 << 20;
    int64_t analyticsMaxEvents = 10'000'000;
    size_t watchesPerCaller = 64;

    std::string logLevel = "info";
    bool metrics = true;
    std::vector<std::string> metricsAllow = {"127.0.0.1", "::1"};
    std::string metricsToken;
    std::string tlsCertificate;
    std::string tlsKey;
    int graceMs = 10000;
    int sweepIntervalS = 600;
    int idempotencyHours = 48;
    int analyticsDays = 180;
    int orphanPictureHours = 24;

    // The settings SIGHUP cannot change (a restart can); their names, for the warning.
    std::vector<std::string> fixedChangesFrom(const Settings& before) const;
};

// The settings from the command line, the environment and the settings file. Gives false and
// sets `exitCode` when the program is done (--help, --version: 0; a bad setting: 2, with the
// message on standard error).
bool parseSettings(int argc, const char* const* argv, Settings& settings, int& exitCode);

// The program's version and the latest schema version it knows.
std::string versionText();

}  // namespace quorb::server
