// A tag's web page against the JSON read of the same tag, on one server with 8 HTTP threads and
// 64 client connections (one per client thread), in turns: pages that are each a first view (the
// view counted: the window's turn and the increment, one statement besides the lookup), pages for
// visitors who come back within the window (whose views this server knows already), and JSON
// reads of random tags of a million. Also the size of one page, HTML with its style.
#include "server/helpers/TestBackend.h"
#include "services/remote/Http.h"

#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <thread>
#include <vector>

using namespace quorb;
using services::remote::HttpRequest;
using services::remote::perform;

namespace {

constexpr int kTags = 1000000;
constexpr int kClients = 64;

// The server of these figures: counting with the default window, the seed's catalogue, and the
// million tags given four links each of the seed's kinds.
std::string startPageServer() {
    {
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
    }
    return test::TestBackend::instance().startServer({"--count-window", "1800", "--threads", "8"});
}

// Requests per second from kClients threads (each with its own connection) for about `seconds`,
// each asking for path(thread, random); -1 when a request failed. `bytes`: the last answer's size.
template <class Path>
double rate(const std::string& url, double seconds, Path path, size_t* bytes = nullptr) {
    std::atomic<bool> failed{false};
    std::atomic<long> calls{0};
    std::vector<std::thread> clients;
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    for (int t = 0; t < kClients; ++t) {
        clients.emplace_back([&, t] {
            std::mt19937 random(t + 1);
            long mine = 0;
            while (std::chrono::steady_clock::now() < end && !failed) {
                HttpRequest r;
                r.url = url + path(t, random);
                auto answer = perform(r);
                if (answer.status != 200) {
                    std::fprintf(stderr, "%s answered %d\n", r.url.c_str(), answer.status);
                    failed = true;
                }
                if (bytes && t == 0) *bytes = answer.body.size();
                ++mine;
            }
            calls += mine;
        });
    }
    for (auto& c : clients) c.join();
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return failed ? -1 : double(calls) / took;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// JSON reads, pages seen first and pages seen again, in turns (a round of each to warm the
// connections and caches, then seven), so that the machine's load falls on all three alike. Each
// first view is of a tag nobody has viewed; each JSON read is
// of a random tag; a returning visitor asks for the same ten tags over and over (after the first
// ten, this server knows their views).
void BM_TagPageAgainstJsonRead(benchmark::State& state) {
    const std::string url = startPageServer();
    // The k-th first view is of tag (k * a prime) mod a million: every tag once, scattered over
    // the tags as people's first views are (neighbouring names would all write into the same
    // index pages at once).
    std::atomic<long> fresh{0};
    auto nextFresh = [&] {
        while (true) {
            long n = (fresh++ * 611953L) % kTags + 1;
            if (n <= kTags - 10 * kClients) return n;
        }
    };
    auto json = [](int, std::mt19937& random) {
        return "/v1/db/tags?orderByChild=tag&equalTo=%22tag" +
               std::to_string(int(random() % kTags) + 1) + "%22";
    };
    auto firstView = [&](int, std::mt19937&) { return "/tag" + std::to_string(nextFresh()); };
    std::vector<int> turn(kClients, 0);
    auto returning = [&](int t, std::mt19937&) {
        return "/tag" + std::to_string(kTags - 10 * kClients + 10 * t + turn[t]++ % 10 + 1);
    };
    std::vector<double> reads, pages, again;
    size_t pageBytes = 0;
    for (auto _ : state) {
        rate(url, 1.0, json);
        rate(url, 1.0, firstView);
        rate(url, 1.0, returning);
        for (int round = 0; round < 7; ++round) {
            reads.push_back(rate(url, 1.5, json));
            pages.push_back(rate(url, 1.5, firstView, &pageBytes));
            again.push_back(rate(url, 1.5, returning));
        }
    }
    if (*std::min_element(reads.begin(), reads.end()) < 0 ||
        *std::min_element(pages.begin(), pages.end()) < 0 ||
        *std::min_element(again.begin(), again.end()) < 0 || fresh.load() >= kTags) {
        state.SkipWithError("a request failed, or the tags ran out");
        return;
    }
    state.counters["json_read_per_s"] = median(reads);
    state.counters["page_first_view_per_s"] = median(pages);
    state.counters["page_returning_per_s"] = median(again);
    // Each round's page rate against the JSON reads just before it, the median of those: the
    // load of the machine changes less between two neighbours than across the run.
    std::vector<double> firstRatios, againRatios;
    for (size_t i = 0; i < reads.size(); ++i) {
        firstRatios.push_back(pages[i] / reads[i]);
        againRatios.push_back(again[i] / reads[i]);
    }
    state.counters["first_view_ratio"] = median(firstRatios);
    state.counters["returning_ratio"] = median(againRatios);
    state.counters["page_bytes"] = double(pageBytes);
}
BENCHMARK(BM_TagPageAgainstJsonRead)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
