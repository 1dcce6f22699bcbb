// quorb-server: the shared backend over PostgreSQL. See server/README.md and server/DEPLOY.md.
#include "server/HttpServer.h"
#include "server/Log.h"
#include "server/Metrics.h"
#include "server/Pg.h"
#include "server/Service.h"
#include "server/Settings.h"
#include "server/Store.h"
#include "server/Sweeper.h"
#include "server/Tls.h"
#include "services/Json.h"
#include "services/Seeder.h"
#include "base/AtomicFile.h"

#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

using namespace quorb;
using server::Log;

namespace {

int fail(const std::string& message) {
    Log::write(Log::Level::Error, message);
    return 2;
}

server::SweepSettings sweepSettings(const server::Settings& s) {
    server::SweepSettings out;
    out.interval = std::chrono::seconds(s.sweepIntervalS);
    out.idempotency = std::chrono::hours(s.idempotencyHours);
    out.analytics = std::chrono::hours(24 * s.analyticsDays);
    out.orphanPictures = std::chrono::hours(s.orphanPictureHours);
    out.countWindow = std::chrono::seconds(s.countWindowS);
    return out;
}

// What a reload may change: the log level, who reads the metrics, the certificate, the sweep.
void apply(const server::Settings& s, server::MetricsAccess& metricsAccess) {
    Log::Level level = Log::Level::Info;
    Log::parseLevel(s.logLevel, level);
    Log::setLevel(level);
    metricsAccess.set(s.metricsAllow, s.metricsToken);
    if (!s.tlsCertificate.empty()) server::Tls::load(s.tlsCertificate, s.tlsKey);
}

}  // namespace

int main(int argc, char** argv) {
    server::Settings settings;
    int exitCode = 0;
    if (!server::parseSettings(argc, argv, settings, exitCode)) return exitCode;
    server::MetricsAccess metricsAccess;
    try {
        apply(settings, metricsAccess);
    } catch (const std::exception& e) {
        return fail(e.what());
    }

    server::ServiceOptions options;
    options.conninfo = settings.database;
    options.readConninfo = settings.readDatabase;
    options.ownWrites = std::chrono::milliseconds(settings.ownWritesMs);
    options.identityDir = settings.identityDir;
    options.localProvider = settings.localProvider;
    if (!settings.providersFile.empty()) {
        std::ifstream in(settings.providersFile);
        std::stringstream text;
        text << in.rdbuf();
        if (!in) return fail(settings.providersFile + ": cannot be read");
        try {
            options.providers = server::parseProviders(text.str());
        } catch (const std::invalid_argument& e) {
            return fail(settings.providersFile + ": " + e.what());
        }
    }
    options.publicUrl = settings.publicUrl;
    options.admins.insert(settings.admins.begin(), settings.admins.end());
    options.keepAlive = std::chrono::milliseconds(settings.keepAliveMs);
    options.countWindow = std::chrono::seconds(settings.countWindowS);
    options.page.shareBase = settings.shareBase;
    options.page.appAddress = settings.appAddress;
    options.analyticsBytesPerHour = settings.analyticsBytesPerHour;
    options.analyticsMaxEvents = settings.analyticsMaxEvents;
    options.watchesPerCaller = settings.watchesPerCaller;
    server::pg::setTimeouts({settings.databaseConnectTimeoutS, settings.databaseStatementTimeoutMs,
                             settings.databaseIdleTimeoutMs});
    server::Store::setLimits({settings.maxRecordBytes, settings.maxValueBytes});
    server::HttpServer::Options http;
    http.host = settings.listenHost;
    http.port = settings.listenPort;
    http.threads = settings.threads;
    http.tls = !settings.tlsCertificate.empty();
    http.maxConnections = settings.maxConnections;
    http.connectionsPerAddress = settings.connectionsPerAddress;
    http.perAddress.streamsPerAddress = settings.streamsPerAddress;
    http.perAddress.requestsPerSecond = settings.requestsPerSecond;
    http.maxStreamBufferBytes = settings.streamBufferBytes;
    http.maxStreamBufferTotalBytes = settings.streamBufferTotalBytes;
    http.idleTimeoutSeconds = settings.idleTimeoutS;

    // Every open listener stream is a socket: allow as many as the system lets this process.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }

    // SIGINT, SIGTERM and SIGHUP are waited for below; every thread started from here on
    // blocks them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    std::unique_ptr<server::Service> service;
    std::unique_ptr<server::HttpServer> httpServer;
    std::unique_ptr<server::Sweeper> sweeper;
    try {
        service = std::make_unique<server::Service>(options);
        service->prepare();
        server::pg::Connection db(options.conninfo);
        if (!settings.seedDir.empty() &&
            db.exec("SELECT 1 FROM quorb_record LIMIT 1").rows() == 0) {
            std::vector<std::pair<std::string, backend::Variant>> nodes;
            for (auto& e : services::readSeedFolder(settings.seedDir)) {
                nodes.emplace_back(e.path, e.value);
            }
            server::Store::writeSeed(db, nodes);
        }
        if (!settings.configFile.empty()) {
            std::ifstream in(settings.configFile);
            std::stringstream text;
            text << in.rdbuf();
            auto values = nlohmann::json::parse(text.str());
            if (!values.is_object()) return fail(settings.configFile + " is not a JSON object");
            db.exec(
                "INSERT INTO quorb_config(key, value) SELECT key, value FROM "
                "jsonb_each($1::jsonb) ON CONFLICT (key) DO UPDATE SET value = EXCLUDED.value",
                {values.dump()});
        }
        const bool metrics = settings.metrics;
        // Each request's line in the log and its count and time in the metrics.
        http.onFinished = [metrics](const server::Finished& f) {
            if (Log::enabled(Log::Level::Info)) {
                std::string names;  // the query's names; its values may be anything, a secret too
                for (const auto& [k, v] : f.request.query) names += (names.empty() ? "" : "&") + k;
                Log::request({f.request.method, f.request.path, names, f.status, f.duration,
                              f.bytes, f.request.clientAddress});
            }
            if (metrics) {
                server::Metrics::instance().request(
                    f.request.path, f.request.method, f.status,
                    std::chrono::duration<double>(f.duration).count());
            }
        };
        httpServer = std::make_unique<server::HttpServer>(
            http, [&service, &metricsAccess, metrics](const server::Request& r) {
                if (metrics && r.path == "/metrics" && r.method == "GET") {
                    return server::metricsResponse(r, metricsAccess);
                }
                return service->handle(r);
            });
        server::Metrics::instance().setLive([&service, &httpServer] {
            server::Metrics::Live live;
            live.streams = service->hub().size();
            live.listenerReconnections = service->hub().reconnections();
            std::tie(live.incrementStatements, live.increments) = service->incrementTotals();
            size_t active = httpServer->active();
            live.requestsInFlight = active > live.streams ? active - live.streams : 0;
            return live;
        });
        sweeper = std::make_unique<server::Sweeper>(options.conninfo, sweepSettings(settings));
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    std::string scheme = http.tls ? "https" : "http";
    std::string host = http.host.find(':') != std::string::npos ? "[" + http.host + "]" : http.host;
    std::string address = scheme + "://" + host + ":" + std::to_string(httpServer->port());
    if (options.publicUrl.empty()) service->setPublicUrl(address);
    if (!settings.portFile.empty()) {
        // Whole or not at all, for whoever waits for it to appear.
        base::tryWriteFileAtomically(settings.portFile, std::to_string(httpServer->port()) + "\n",
                                     nullptr, {0644, false});
    }
    std::printf("quorb-server: listening on %s\n", address.c_str());
    std::fflush(stdout);
    Log::startWriter();

    for (;;) {
        int signal = 0;
        sigwait(&signals, &signal);
        if (signal != SIGHUP) break;
        // The settings again, from the same flags, the environment and the settings file.
        server::Settings next;
        int code = 0;
        if (!server::parseSettings(argc, argv, next, code)) {
            Log::write(Log::Level::Error,
                       "reload: the settings are not valid; kept the ones before");
            continue;
        }
        try {
            apply(next, metricsAccess);
            sweeper->update(sweepSettings(next));
        } catch (const std::exception& e) {
            Log::write(Log::Level::Error,
                       std::string("reload: ") + e.what() + "; kept the certificate before");
            continue;
        }
        std::string fixed;
        for (const auto& name : next.fixedChangesFrom(settings)) fixed += " " + name;
        Log::write(Log::Level::Info,
                   "reload: settings and certificate read again" +
                       (fixed.empty() ? std::string() : "; these take a restart:" + fixed));
    }
    // Draining: no new connection, every stream told to go elsewhere (it ends; clients open it
    // again on another server), then the requests under way get the grace period to finish.
    Log::write(Log::Level::Info, "stopping: draining requests");
    httpServer->stopAccepting();
    service->closeStreams();
    httpServer->finish(std::chrono::milliseconds(settings.graceMs));
    sweeper.reset();
    service.reset();
    Log::stopWriter();
    return 0;
}
