// quorb-db: inspect and change the embedded database of a data folder.
#include "backend/contract/DatabasePath.h"
#include "base/Flags.h"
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
set and remove at the root ("/") need --force after the command. An option's value follows it
as "--name VALUE" or "--name=VALUE". Paths are keys separated by "/";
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

// The command line: the command, its arguments and options, each option's value given as
// "--name VALUE" or "--name=VALUE". Throws BadInput.
struct Command {
    std::string name;
    fs::path dataDir = defaultDataDir();
    bool help = false;
    bool force = false;
    std::vector<std::string> arguments;
    std::string orderBy, equalTo, type;
    bool equalToGiven = false;
};

Command parseCommand(const std::vector<std::string>& args) {
    Command c;
    CLI::App app("quorb-db", "quorb-db");
    base::readFlagsTheSameWay(app);
    app.add_flag("-h,--help", c.help);
    const CLI::Validator& notAnOption = base::notAnOption();
    std::string dataDir;
    auto* dataDirOption = app.add_option("--data-dir", dataDir)->check(notAnOption);
    std::string first, second;
    auto command = [&](const char* name, int positionals) {
        auto* sub = app.add_subcommand(name);
        if (positionals >= 1) sub->add_option("first", first)->required();
        if (positionals >= 2) sub->add_option("second", second)->required();
        return sub;
    };
    for (const char* name : {"get", "seed"}) command(name, 1);
    for (const char* name : {"export", "check"}) command(name, 0);
    command("set", 2)->add_flag("--force", c.force);
    command("remove", 1)->add_flag("--force", c.force);
    auto* query = command("query", 1);
    query->add_option("--order-by", c.orderBy)->check(notAnOption)->required();
    auto* equalTo = query->add_option("--equal-to", c.equalTo)->required();
    query->add_option("--type", c.type)->check(notAnOption);
    try {
        base::parseFlags(app, args);
    } catch (const CLI::ParseError& e) {
        if (c.help) return c;
        throw BadInput{e.what()};
    }
    if (c.help) return c;
    if (app.get_subcommands().empty()) throw BadInput{"no command"};
    c.name = app.get_subcommands().front()->get_name();
    if (dataDirOption->count()) {
        if (dataDir.empty()) throw BadInput{"--data-dir needs a folder"};
        c.dataDir = dataDir;
    }
    const size_t taken = c.name == "set" ? 2 : c.name == "export" || c.name == "check" ? 0 : 1;
    c.arguments = std::vector<std::string>{first, second};
    c.arguments.resize(taken);
    c.equalToGiven = equalTo->count() > 0;
    return c;
}

int run(const Command& c) {
    const std::string& command = c.name;
    const fs::path& dataDir = c.dataDir;
    const std::vector<std::string>& args = c.arguments;
    const bool force = c.force;
    fs::path file = dataDir / "database.sqlite";
    bool reading =
        command == "get" || command == "query" || command == "export" || command == "check";

    // Every argument is checked before the database is opened, so bad input writes nothing.
    std::string path;
    backend::Variant value;
    std::string child;
    backend::Variant equalTo;
    std::vector<services::SeedEntry> seed;
    if (command == "get" || command == "remove") {
        path = checkedPath(args.at(0));
    } else if (command == "set") {
        path = checkedPath(args.at(0));
        value = parseValue(args.at(1));
        if (auto why = services::TreeStore::validateWrite(path, value); !why.empty()) {
            throw BadInput{"the value cannot be written at " + path + ": " + why};
        }
    } else if (command == "query") {
        path = checkedPath(args.at(0));
        child = c.orderBy;
        if (!backend::path::isValidKey(child)) {
            throw BadInput{"bad child '" + child + "': one key, without . # $ [ ] / or controls"};
        }
        equalTo = equalValue(c.equalTo, c.type);
    } else if (command == "seed") {
        try {
            seed = services::readSeedFolder(args.at(0));
        } catch (const std::exception& e) {
            throw BadInput{e.what()};
        }
    } else {
        path = "/";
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
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        const Command command = parseCommand(args);
        if (command.help) {
            std::cout << kUsage;
            return 0;
        }
        return run(command);
    } catch (const BadInput& e) {
        std::cerr << "quorb-db: " << e.message << "\n" << kUsage;
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "quorb-db: " << e.what() << "\n";
        return 1;
    }
}
