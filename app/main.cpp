// quorb: the desktop program. The app in a window (or headless), over the embedded hosted
// services in a data folder, with the desktop host.

#include "app/AppShell.h"
#include "app/desktop/DesktopProgram.h"
#include "app/desktop/DesktopWiring.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    quorb::ProgramOptions options;
    std::string error;
    switch (quorb::parseProgramArguments(arguments, options, &error)) {
        case quorb::ParseResult::Help:
            std::fputs(quorb::programUsage().c_str(), stdout);
            return 0;
        case quorb::ParseResult::Version:
            std::printf("quorb %s\n", QUORB_VERSION);
            return 0;
        case quorb::ParseResult::Error:
            std::fprintf(stderr, "quorb: %s (quorb --help lists the options)\n", error.c_str());
            return 2;
        case quorb::ParseResult::Unusable:
            std::fprintf(stderr, "quorb: %s\n", error.c_str());
            return 2;
        case quorb::ParseResult::Run:
            break;
    }
    return quorb::runProgram(options);
}
