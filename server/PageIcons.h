#pragma once

#include <cstddef>

namespace quorb::server {

// The networks' icons that tag pages show: the SVG sources of the catalogue's type icons
// (data/icons/types/NAME.svg), built into the program by EmbedIcons.cmake.
struct PageIcon {
    const char* name;  // the file's name without ".svg": the type's name ("facebook")
    const char* svg;
};
extern const PageIcon kPageIcons[];
extern const size_t kPageIconCount;

}  // namespace quorb::server
