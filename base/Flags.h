#pragma once

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

// The programs' flags, read the same way by each of them with CLI11: an option's value follows it
// as "--name VALUE" or "--name=VALUE", the last one given counts, and the help text is the
// program's own (each adds its "-h,--help" flag).
namespace base {

inline void readFlagsTheSameWay(CLI::App& app) {
    app.set_help_flag();
    app.option_defaults()->take_last();
}

// A value is never the next option: "--data-dir --tour" lacks its folder.
inline const CLI::Validator& notAnOption() {
    static const CLI::Validator validator(
        [](std::string& value) {
            return value.rfind("--", 0) == 0 ? "needs a value before " + value : std::string();
        },
        "VALUE");
    return validator;
}

// Parses the arguments (without the program's name); throws CLI::ParseError.
inline void parseFlags(CLI::App& app, const std::vector<std::string>& arguments) {
    // CLI11 takes the arguments last first.
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
    app.parse(reversed);
}

}  // namespace base
