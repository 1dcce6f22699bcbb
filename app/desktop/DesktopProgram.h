#pragma once

#include "app/desktop/DesktopWiring.h"

#include <filesystem>
#include <string>
#include <vector>

namespace quorb {

// What the desktop program was asked to do, from its command line and its config file.
struct ProgramOptions {
    DesktopWiring wiring;
    std::filesystem::path configFile;
    // The window size in screen points, or the headless frame in pixels.
    int width = 960;
    int height = 640;
    bool headless = false;
    // A PNG of each screen the app reaches (the last frame before it is replaced, and the last
    // frame of the run) goes here; empty for none.
    std::filesystem::path screenshotDir;
    // Frames to run before ending; 0 runs until the window closes or a signal comes.
    long frames = 0;
    // Prints a line once the first frame is drawn (for the start-up benchmark).
    bool timings = false;
    // A scripted visit of the home scene that searches this name (see HomeVisit); empty for none.
    std::string visit;
    // The tour of every screen and dialog (see Tour), on virtual time; the run ends with it, and a
    // contact sheet of its screens is written beside them.
    bool tour = false;
};

// Error: the command line itself is wrong. Unusable: it is sound, but what it names cannot be
// used (a data folder that is a file or read-only, a language the program has no texts for).
enum class ParseResult { Run, Help, Version, Error, Unusable };

// Reads the arguments and the deployment settings file (the one given with --config, else the
// default one when it exists). Error, with one line in `error`, for an unknown flag, a missing or
// malformed value, or a config file that cannot be read or parsed; Unusable, with one line, when
// the data folder is not a folder, cannot be made or cannot be written, or the language asked for
// has no texts. Reads only: nothing is written before the run can start.
ParseResult parseProgramArguments(const std::vector<std::string>& arguments,
                                  ProgramOptions& options, std::string* error);

std::string programUsage();

// Runs the app until the window closes, SIGINT or SIGTERM arrives, the frames are done or the tour
// is over, then ends it cleanly (the services' files and the local store closed). The exit status:
// 0; 1 when the app cannot start or a step of the tour fails; 2 when its assets are not found
// or one is missing or broken (one line on standard error says which).
int runProgram(const ProgramOptions& options);

}  // namespace quorb
