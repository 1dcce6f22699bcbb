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
  get PATH                  print the node at PATH as JSON
  set PATH JSON             replace the node at PATH (null removes it)
  remove PATH               remove the node at PATH
  query PATH --order-by CHILD --equal-to VALUE [--type text|number|boolean]
                            print the children of PATH whose CHILD equals VALUE (a text unless
                            --type says otherwise)
  seed DIR                  write the seed files of DIR into the database
  export                    print the whole tree as JSON
  check                     run SQLite's full integrity check: "ok" (exit 0) or the problems
set and remove at the root ("/") need --force after the command. Paths are keys separated by "/";
"tags", "/tags/" and "//tags" are the same path. get, query, export and check only read: they
open the database read-only and change nothing.
DIR defaults to $XDG_DATA_HOME/quorb (or ~/.local/share/quorb), the app's data folder; it must
exist. Exit status: 0 done, 1 the database failed, 2 bad input.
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

// The value --equal-to names, of the kind --type names.
backend::Variant equalValue(const std::string& text, const std::string& type) {
    if (type.empty() || type == "text") return backend::Variant(text);
    if (type == "boolean") {
        if (text == "true") return backend::Variant(true);
        if (text == "false") return backend::Variant(false);
        throw BadInput{"--type boolean takes true or false, not '" + text + "'"};
    }
    if (type == "number") {
        backend::Variant v;
        try {
            v = services::parseJson(text);
        } catch (const std::exception&) {}
        if (v.type() != backend::Variant::Type::Int64 &&
            v.type() != backend::Variant::Type::Double) {
            throw BadInput{"--type number takes a number, not '" + text + "'"};
        }
        return v;
    }
    throw BadInput{"unknown --type '" + type + "': text, number or boolean"};
}

int run(std::vector<std::string> args) {
    fs::path dataDir = defaultDataDir();
    if (!args.empty() && args[0] == "--data-dir") {
        if (args.size() < 2 || args[1].empty()) throw BadInput{"--data-dir needs a folder"};
        dataDir = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty()) throw BadInput{"no command"};
    const std::string command = args[0];
    bool force = args.size() >= 2 && args[1] == "--force";
    if (force) args.erase(args.begin() + 1);
    auto need = [&](size_t n) {
        if (args.size() != n + 1)
            throw BadInput{"'" + command + "' takes " + std::to_string(n) + " argument" +
                           (n == 1 ? "" : "s")};
    };
    fs::path file = dataDir / "database.sqlite";
    bool reading =
        command == "get" || command == "query" || command == "export" || command == "check";
    if (force && command != "set" && command != "remove") {
        throw BadInput{"--force is for set and remove"};
    }

    // Every argument is checked before the database is opened, so bad input writes nothing.
    std::string path;
    backend::Variant value;
    std::string child;
    backend::Variant equalTo;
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
        if (args.size() != 6 && args.size() != 8) {
            throw BadInput{"query takes PATH --order-by CHILD --equal-to VALUE [--type TYPE]"};
        }
        path = checkedPath(args[1]);
        std::string text, type;
        bool haveText = false;
        for (size_t i = 2; i + 1 < args.size(); i += 2) {
            if (args[i] == "--order-by") {
                child = args[i + 1];
            } else if (args[i] == "--equal-to") {
                text = args[i + 1];
                haveText = true;
            } else if (args[i] == "--type") {
                type = args[i + 1];
            } else {
                throw BadInput{"unknown option " + args[i]};
            }
        }
        if (child.empty()) throw BadInput{"query needs --order-by CHILD"};
        if (!haveText) throw BadInput{"query needs --equal-to VALUE"};
        if (!backend::path::isValidKey(child)) {
            throw BadInput{"bad child '" + child + "': one key, without . # $ [ ] / or controls"};
        }
        equalTo = equalValue(text, type);
    } else if (command == "seed") {
        need(1);
        try {
            seed = services::readSeedFolder(args[1]);
        } catch (const std::exception& e) {
            throw BadInput{e.what()};
        }
    } else if (command == "export" || command == "check") {
        need(0);
        path = "/";
    } else {
        throw BadInput{"unknown command '" + command + "'"};
    }
    if ((command == "set" || command == "remove") && path == "/" && !force) {
        throw BadInput{"'" + command + " /' replaces the whole database: add --force to do it"};
    }

    std::error_code ec;
    if (!fs::is_directory(dataDir, ec)) {
        throw BadInput{"no data folder at " + dataDir.string() +
                       (fs::exists(dataDir, ec) ? " (it is not a folder)" : "")};
    }
    // No database (or an empty file, which SQLite would make one of): nothing stored yet.
    bool none =
        !fs::exists(file, ec) || (fs::is_regular_file(file, ec) && fs::file_size(file, ec) == 0);
    if (reading && none) {
        if (command == "check")
            std::cout << "ok\n";
        else
            std::cout << (command == "query" ? "{}" : "null") << "\n";
        return 0;
    }
    // Reads skip the check at open (a damaged page still fails the read that meets it); `check`
    // runs the full one, and writes wait for the quick one.
    services::TreeStore store(file, reading,
                              reading ? services::TreeStore::OpenCheck::Skip
                                      : services::TreeStore::OpenCheck::InBackground);
    if (command == "check") {
        std::string result = store.integrityCheck(false);
        std::cout << result << "\n";
        return result == "ok" ? 0 : 1;
    }
    if (!store.damaged().empty()) std::cerr << "quorb-db: " << store.damaged() << "\n";
    if (command == "get" || command == "export") {
        std::cout << services::dumpJson(store.read(path), 2) << "\n";
    } else if (command == "query") {
        std::cout << services::dumpJson(store.query(path, child, equalTo), 2) << "\n";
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
