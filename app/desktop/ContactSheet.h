#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace quorb {

// One picture of many screens: the given PNGs in a grid, `columns` wide, each scaled to
// `thumbWidth` pixels with its file name under it, on a grey ground. False, with `error` set,
// when no picture can be read or the sheet cannot be written.
bool writeContactSheet(const std::vector<std::filesystem::path>& pictures,
                       const std::filesystem::path& sheet, std::string* error = nullptr,
                       int columns = 5, int thumbWidth = 400);

}  // namespace quorb
