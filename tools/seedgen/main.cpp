// seedgen SOURCE ICON_DIR OUTPUT: writes the seed database built from SOURCE (see SeedGen.h).
#include "tools/seedgen/SeedGen.h"

#include <fstream>
#include <iostream>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: seedgen SOURCE.json ICON_DIR OUTPUT.json\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    // With exceptions turned off, a SOURCE that cannot be opened ends up as a discarded value just
    // like malformed JSON, so both get the same message.
    nlohmann::json source = nlohmann::json::parse(in, nullptr, false);
    if (source.is_discarded()) {
        std::cerr << argv[1] << ": not valid JSON\n";
        return 1;
    }
    std::vector<std::string> errors;
    nlohmann::json seed = seedgen::expand(source, argv[2], errors);
    for (const auto& e : errors) std::cerr << e << "\n";
    // All failed pictures are listed first, and OUTPUT is not yet opened, so an earlier seed
    // survives.
    if (!errors.empty()) return 1;
    std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
    out << seedgen::dump(seed);
    return out ? 0 : 1;
}
