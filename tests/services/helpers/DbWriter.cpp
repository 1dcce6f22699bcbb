// A second process on a data folder, for the services tests:
//   services_db_writer loop DIR ROUND   writes /kill/ROUND/i = i for i = 0, 1, ... and prints i
//                                       once the write is acknowledged, until killed
//   services_db_writer set DIR PATH JSON  writes one value and exits (0 on success)
#include "backend/contract/Database.h"
#include "services/EmbeddedServices.h"
#include "services/Json.h"

#include <cstdio>
#include <string>

using namespace quorb;

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    std::string mode = argv[1];
    auto app = services::createEmbeddedApp(services::EmbeddedOptions(argv[2]));
    auto* db = backend::Database::getInstance(app.get());
    if (mode == "loop" && argc == 4) {
        std::string base = std::string("/kill/") + argv[3] + "/";
        std::string filler(2000, 'x');  // a few pages per write, so a kill lands inside one
        for (long i = 0;; ++i) {
            auto f = db->getReference(base + std::to_string(i))
                         .setValue(backend::Variant::Map{{"i", i}, {"filler", filler}});
            if (!f.wait(std::chrono::seconds(30)) || f.error() != 0) return 1;
            std::printf("%ld\n", i);
            std::fflush(stdout);
        }
    }
    if (mode == "set" && argc == 5) {
        auto f = db->getReference(argv[3]).setValue(services::parseJson(argv[4]));
        return f.wait() && f.error() == 0 ? 0 : 1;
    }
    return 2;
}
