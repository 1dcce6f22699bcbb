// Sign-ins with a provider's ID tokens once its keys are held: the token's checks alone (RS256
// and ES256) and whole sign-ins over quorb-server (the checks, the person's uid from the
// database, a refresh token stored), each on 8 threads, against a loopback issuer.
#include "server/OidcVerifier.h"
#include "server/helpers/LoopbackIssuer.h"
#include "server/helpers/TestBackend.h"
#include "services/remote/Http.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <iostream>

using namespace quorb;
using test::LoopbackIssuer;

namespace {

int64_t now() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

LoopbackIssuer& issuer() {
    static LoopbackIssuer* i = [] {
        auto* made = new LoopbackIssuer();
        made->makeKey("rsa", "RS256");
        made->makeKey("ec", "ES256");
        made->publish({"rsa", "ec"});
        return made;
    }();
    return *i;
}

server::ProviderSettings settings() {
    return {"google.com",
            {LoopbackIssuer::kIssuer},
            {LoopbackIssuer::kAudience},
            issuer().jwksUrl(),
            ""};
}

void verifyTokens(benchmark::State& state, const char* kid) {
    static server::OidcVerifier verifier(settings(), {});
    // 64 people, so that no two threads verify one token text only.
    std::vector<std::string> tokens;
    for (int i = 0; i < 64; ++i) {
        tokens.push_back(
            issuer().sign(kid, LoopbackIssuer::claims("p" + std::to_string(i), now())));
    }
    verifier.verifyIdToken(tokens[0], "");  // the keys fetched once, before timing
    size_t i = state.thread_index();
    for (auto _ : state) {
        auto v = verifier.verifyIdToken(tokens[i++ % tokens.size()], "");
        if (!v.identity) state.SkipWithError(server::describe(v.refusal));
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_VerifyRs256(benchmark::State& state) { verifyTokens(state, "rsa"); }
void BM_VerifyEs256(benchmark::State& state) { verifyTokens(state, "ec"); }
BENCHMARK(BM_VerifyRs256)->Threads(8)->UseRealTime()->MinTime(2);
BENCHMARK(BM_VerifyEs256)->Threads(8)->UseRealTime()->MinTime(2);

}  // namespace

std::string signInServer() {
    static std::string url = [] {
        auto& backend = test::TestBackend::instance();
        std::string file = (backend.identityDir().parent_path() / "providers.json").string();
        std::ofstream(file) << nlohmann::json{{"providers",
                                               {{{"provider", "google.com"},
                                                 {"issuer", LoopbackIssuer::kIssuer},
                                                 {"audiences", {LoopbackIssuer::kAudience}},
                                                 {"jwks", issuer().jwksUrl()}}}}};
        return backend.startServer({"--providers", file});
    }();
    return url;
}

// Whole sign-ins: POST /v1/auth/signin with an ID token, as the app sends it.
void BM_SignInOverServer(benchmark::State& state) {
    std::string url = signInServer();
    std::vector<std::string> bodies;
    for (int i = 0; i < 256; ++i) {
        bodies.push_back(nlohmann::json{
            {"provider", "google.com"},
            {"token", issuer().sign(i % 2 ? "ec" : "rsa",
                                    LoopbackIssuer::claims("person" + std::to_string(i), now()))}}
                             .dump());
    }
    size_t i = state.thread_index() * 32;
    for (auto _ : state) {
        services::remote::HttpRequest r;
        r.method = "POST";
        r.url = url + "/v1/auth/signin";
        r.headers = {"Content-Type: application/json"};
        r.body = bodies[i++ % bodies.size()];
        auto answer = services::remote::perform(r);
        if (answer.status != 200) {
            std::string why = std::to_string(answer.status) + " " + answer.body + answer.error;
            state.SkipWithError(why.c_str());
            std::ifstream log(test::TestBackend::instance().identityDir().parent_path() /
                              "server-1.log");
            std::cerr << log.rdbuf();
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SignInOverServer)->Threads(8)->UseRealTime()->MinTime(3);

// The cluster and the server are started on the main thread: a child is told to stop when the
// thread that started it ends, and the benchmark's threads end with each run.
int main(int argc, char** argv) {
    signInServer();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
