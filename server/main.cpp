// quorb-server: the shared backend over PostgreSQL. See server/README.md.
#include "server/HttpServer.h"
#include "server/Pg.h"
#include "server/Service.h"
#include "server/Store.h"
#include "services/Json.h"
#include "services/Seeder.h"

#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

using namespace quorb;

namespace {

const char* kUsage = R"(usage: quorb-server [options]
  --listen HOST:PORT     where to listen (default 127.0.0.1:8787; port 0 picks a free one)
  --database CONNINFO    the PostgreSQL primary (default: $QUORB_DATABASE, else dbname=quorb);
                         with several hosts and target_session_attrs=read-write, the primary
                         is found again after a failover
  --read-database CONNINFO  where tags are read (a standby, say with host=STANDBY,PRIMARY and
                         target_session_attrs=prefer-standby); default: the primary
  --database-answer-ms MS  how long a request waits for the database's answer before it fails
                         with 503 and its connection is dropped (default 10000)
  --own-writes-ms MS     how long a caller's own reads of tags go to the primary after their
                         write through this server (default 2000)
  --identity-dir DIR     the local identity provider's folder (default: the app's data folder)
  --public-url URL       the address clients use (default http://HOST:PORT)
  --admin PROVIDER:ID    an administrator's account, e.g. google.com:admin (repeatable)
  --seed DIR             seed folder loaded when the database holds no record yet
  --config FILE          remote configuration values (a JSON object) loaded at start
  --threads N            HTTP threads (default 8)
  --keep-alive-ms MS     keep-alive interval of listener streams (default 15000)
  --port-file FILE       write the port listened on to FILE once serving
)";

std::string defaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        return std::string(xdg) + "/quorb";
    }
    const char* home = std::getenv("HOME");
    return std::string(home ? home : ".") + "/.local/share/quorb";
}

int fail(const std::string& message) {
    std::fprintf(stderr, "quorb-server: %s\n", message.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    server::ServiceOptions options;
    server::HttpServer::Options http;
    http.port = 8787;
    const char* env = std::getenv("QUORB_DATABASE");
    options.conninfo = env && *env ? env : "dbname=quorb";
    options.identityDir = defaultDataDir();
    std::string seedDir, configFile, portFile;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "quorb-server: %s needs a value\n%s", arg.c_str(), kUsage);
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--listen") {
            std::string v = value();
            auto colon = v.rfind(':');
            if (colon == std::string::npos) return fail("--listen takes HOST:PORT");
            http.host = v.substr(0, colon);
            http.port = static_cast<uint16_t>(std::atoi(v.c_str() + colon + 1));
        } else if (arg == "--database") {
            options.conninfo = value();
        } else if (arg == "--read-database") {
            options.readConninfo = value();
        } else if (arg == "--database-answer-ms") {
            options.databaseAnswer =
                std::chrono::milliseconds(std::max(100, std::atoi(value().c_str())));
        } else if (arg == "--own-writes-ms") {
            options.ownWrites = std::chrono::milliseconds(std::max(0, std::atoi(value().c_str())));
        } else if (arg == "--identity-dir") {
            options.identityDir = value();
        } else if (arg == "--public-url") {
            options.publicUrl = value();
        } else if (arg == "--admin") {
            options.admins.insert(value());
        } else if (arg == "--seed") {
            seedDir = value();
        } else if (arg == "--config") {
            configFile = value();
        } else if (arg == "--threads") {
            http.threads = static_cast<unsigned>(std::max(1, std::atoi(value().c_str())));
        } else if (arg == "--keep-alive-ms") {
            options.keepAlive =
                std::chrono::milliseconds(std::max(100, std::atoi(value().c_str())));
        } else if (arg == "--port-file") {
            portFile = value();
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else {
            std::fprintf(stderr, "quorb-server: unknown option %s\n%s", arg.c_str(), kUsage);
            return 2;
        }
    }

    // Every open listener stream is a socket: allow as many as the system lets this process.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }

    // SIGINT and SIGTERM are waited for below; every thread started from here on blocks them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    std::unique_ptr<server::Service> service;
    std::unique_ptr<server::HttpServer> httpServer;
    try {
        service = std::make_unique<server::Service>(options);
        service->prepare();
        server::pg::Connection db(options.conninfo);
        if (!seedDir.empty() && db.exec("SELECT 1 FROM quorb_record LIMIT 1").rows() == 0) {
            std::vector<std::pair<std::string, backend::Variant>> nodes;
            for (auto& e : services::readSeedFolder(seedDir)) nodes.emplace_back(e.path, e.value);
            server::Store::writeSeed(db, nodes);
        }
        if (!configFile.empty()) {
            std::ifstream in(configFile);
            std::stringstream text;
            text << in.rdbuf();
            auto values = nlohmann::json::parse(text.str());
            if (!values.is_object()) return fail(configFile + " is not a JSON object");
            db.exec(
                "INSERT INTO quorb_config(key, value) SELECT key, value FROM "
                "jsonb_each($1::jsonb) ON CONFLICT (key) DO UPDATE SET value = EXCLUDED.value",
                {values.dump()});
        }
        httpServer = std::make_unique<server::HttpServer>(
            http, [&service](const server::Request& r) { return service->handle(r); });
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    if (options.publicUrl.empty()) {
        service->setPublicUrl("http://" + http.host + ":" + std::to_string(httpServer->port()));
    }
    if (!portFile.empty()) {
        std::string tmp = portFile + ".tmp";
        std::ofstream(tmp) << httpServer->port() << "\n";
        std::rename(tmp.c_str(), portFile.c_str());
    }
    std::printf("quorb-server: listening on http://%s:%u\n", http.host.c_str(), httpServer->port());
    std::fflush(stdout);

    int signal = 0;
    sigwait(&stopSignals, &signal);
    service->closeStreams();
    httpServer->stop();
    service.reset();
    return 0;
}
