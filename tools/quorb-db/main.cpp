// quorb-db: inspect and change the embedded database of a data folder.
#include "backend/contract/DatabasePath.h"
#include "services/Json.h"
#include "services/Seeder.h"
#include "services/TreeStore.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace quorb;

namespace {

constexpr const char* kUsage = R"(usage: quorb-db [--data-dir DIR] COMMAND
commands:
  get PATH                                       print the node at PATH as JSON
  set PATH JSON                                  replace the node at PATH (null removes it)
  remove PATH                                    remove the node at PATH
  query PATH --order-by CHILD --equal-to TEXT    print the children of PATH whose CHILD is TEXT
  seed DIR                                       write the seed files of DIR into the database
  export                                         print the whole tree as JSON
DIR defaults to $XDG_DATA_HOME/quorb (or ~/.local/share/quorb), the app's data folder.
)";

struct BadInput {
    std::string message;
};

fs::path defaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return fs::path(xdg) / "quorb";
    if (const char* home = std::getenv("HOME"); home && *home) {
        return fs::path(home) / ".local" / "share" / "quorb";
    }
    return fs::path("quorb-data");
}

std::string checkedPath(const std::string& p) {
    std::string normalized = backend::path::normalize(p);
    if (auto why = backend::path::validatePath(normalized); !why.empty()) {
        throw BadInput{"bad path '" + p + "': " + why};
    }
    return normalized;
}

backend::Variant parseValue(const std::string& text) {
    try {
        return services::parseJson(text);
    } catch (const std::exception& e) {
        throw BadInput{std::string("bad JSON value: ") + e.what()};
    }
}

int run(std::vector<std::string> args) {
    fs::path dataDir = defaultDataDir();
    if (args.size() >= 2 && args[0] == "--data-dir") {
        dataDir = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty()) throw BadInput{"no command"};
    const std::string command = args[0];
    auto need = [&](size_t n) {
        if (args.size() != n + 1)
            throw BadInput{"'" + command + "' takes " + std::to_string(n) + " argument" +
                           (n == 1 ? "" : "s")};
    };
    fs::path file = dataDir / "database.sqlite";
    bool reading = command == "get" || command == "query" || command == "export";

    // Every argument is checked before the database is opened, so bad input writes nothing.
    std::string path;
    backend::Variant value;
    std::string child, text;
    std::vector<services::SeedEntry> seed;
    if (command == "get" || command == "remove") {
        need(1);
        path = checkedPath(args[1]);
    } else if (command == "set") {
        need(2);
        path = checkedPath(args[1]);
        value = parseValue(args[2]);
        if (auto why = services::TreeStore::validateWrite(path, value); !why.empty()) {
            throw BadInput{"the value cannot be written at " + path + ": " + why};
        }
    } else if (command == "query") {
        need(5);
        path = checkedPath(args[1]);
        for (size_t i = 2; i + 1 < args.size(); i += 2) {
            if (args[i] == "--order-by")
                child = args[i + 1];
            else if (args[i] == "--equal-to")
                text = args[i + 1];
            else
                throw BadInput{"unknown option " + args[i]};
        }
        if (child.empty()) throw BadInput{"query needs --order-by CHILD"};
        checkedPath(child);
    } else if (command == "seed") {
        need(1);
        try {
            seed = services::readSeedFolder(args[1]);
        } catch (const std::exception& e) {
            throw BadInput{e.what()};
        }
    } else if (command == "export") {
        need(0);
        path = "/";
    } else {
        throw BadInput{"unknown command '" + command + "'"};
    }

    if (reading && !fs::exists(file)) {
        std::cout << (command == "query" ? "{}" : "null") << "\n";
        return 0;
    }
    std::error_code ec;
    fs::create_directories(dataDir, ec);
    services::TreeStore store(file);
    if (command == "get" || command == "export") {
        std::cout << services::dumpJson(store.read(path), 2) << "\n";
    } else if (command == "query") {
        std::cout << services::dumpJson(store.query(path, child, backend::Variant(text)), 2)
                  << "\n";
    } else if (command == "set" || command == "remove") {
        store.write(path, value);
    } else if (command == "seed") {
        size_t n = services::writeSeed(store, seed);
        std::cerr << "seeded " << n << " node" << (n == 1 ? "" : "s") << "\n";
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        std::cout << kUsage;
        return 0;
    }
    try {
        return run(args);
    } catch (const BadInput& e) {
        std::cerr << "quorb-db: " << e.message << "\n" << kUsage;
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "quorb-db: " << e.what() << "\n";
        return 1;
    }
}
