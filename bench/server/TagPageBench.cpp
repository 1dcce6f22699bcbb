// A tag's web page against the JSON read of the same tag, on one server with 8 HTTP threads and
// 64 client connections (one per client thread), each request for a random tag of the million
// (ServerBench.cpp writes them), so that nearly every page is a first view from its visitor:
// the view is counted (the window's statement and the increment) on top of the lookup. Also the
// size of one page, HTML with its style.
#include "server/helpers/TestBackend.h"
#include "services/remote/Http.h"

#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <mutex>
#include <random>

using namespace quorb;
using services::remote::HttpRequest;
using services::remote::perform;

namespace {

constexpr int kTags = 1000000;  // as ServerBench.cpp writes them
constexpr int kClients = 64;

// The server of these figures: counting with the default window, the seed's catalogue, and the
// million tags given four links each of the seed's kinds.
const std::string& pageServer() {
    static const std::string url = [] {
        auto& backend = test::TestBackend::instance();
        PGconn* c = PQconnectdb(backend.conninfo().c_str());
        std::ifstream in(std::string(QUORB_SOURCE_DIR) + "/data/seed/database.json");
        const nlohmann::json seed = nlohmann::json::parse(in);
        const std::string sql =
            "INSERT INTO quorb_record(path, parent, value) VALUES ('/types', '/', $1::jsonb) "
            "ON CONFLICT (path) DO UPDATE SET value = EXCLUDED.value";
        const std::string types = seed["types"].dump();
        const char* params[] = {types.c_str()};
        PQclear(PQexecParams(c, sql.c_str(), 1, nullptr, params, nullptr, nullptr, 0));
        PQclear(PQexec(c,
                       "INSERT INTO quorb_record(path, parent, value) SELECT '/tags/t' || i, "
                       "'/tags', jsonb_build_object('tag', 'tag' || i, 'ownerKey', 'u' || "
                       "(i % 5000), 'aliases', '', 'counter', 0, 'clicksCounter', 0, "
                       "'customColorsEnabled', true, 'color1', '#C0794B', 'color2', '#F2C14E', "
                       "'color3', '#E76F51', 'color4', '#8AB17D', 'description', "
                       "'Sourdough, cinnamon buns and good coffee since 2019.', 'links', "
                       "jsonb_build_object("
                       "'L1', jsonb_build_object('url', 'https://maps.google.com/?q=' || i, "
                       "'type', 30, 'position', 0, 'description', 'Find the shop', 'counter', 0),"
                       "'L2', jsonb_build_object('url', 'bakery' || i, 'type', 3, 'position', 1, "
                       "'description', 'Today''s bakes', 'counter', 0),"
                       "'L3', jsonb_build_object('url', '+44-20-7946-0321', 'type', 27, "
                       "'position', 2, 'description', 'Call to order', 'counter', 0),"
                       "'L4', jsonb_build_object('url', 'bakery' || i, 'type', 1, 'position', 3, "
                       "'description', 'Events and news', 'counter', 0))) "
                       "FROM generate_series(1, 1000000) AS i "
                       "ON CONFLICT (path) DO UPDATE SET value = EXCLUDED.value; "
                       "ANALYZE quorb_record;"));
        PQfinish(c);
        return backend.startServer({"--count-window", "1800", "--threads", "8"});
    }();
    return url;
}

void run(benchmark::State& state, const std::string& (*path)(int)) {
    const std::string& url = pageServer();
    std::mt19937 random(state.thread_index() + 1);
    size_t bytes = 0;
    for (auto _ : state) {
        HttpRequest r;
        r.url = url + path(int(random() % kTags) + 1);
        auto answer = perform(r);
        if (answer.status != 200) {
            state.SkipWithError(("the request answered " + std::to_string(answer.status)).c_str());
            break;
        }
        bytes = answer.body.size();
    }
    state.SetItemsProcessed(state.iterations());
    if (state.thread_index() == 0) state.counters["answer_bytes"] = double(bytes);
}

const std::string& pagePath(int n) {
    thread_local std::string p;
    p = "/tag" + std::to_string(n);
    return p;
}

const std::string& jsonPath(int n) {
    thread_local std::string p;
    p = "/v1/db/tags?orderByChild=tag&equalTo=%22tag" + std::to_string(n) + "%22";
    return p;
}

void BM_TagPage(benchmark::State& state) { run(state, &pagePath); }
void BM_TagJsonRead(benchmark::State& state) { run(state, &jsonPath); }

BENCHMARK(BM_TagJsonRead)->Threads(kClients)->Iterations(200)->UseRealTime();
BENCHMARK(BM_TagPage)->Threads(kClients)->Iterations(200)->UseRealTime();

}  // namespace
