#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quorb {

// One regular expression in the ECMAScript grammar, compiled with PCRE2.
//
// PCRE2 is set up to read the pattern as an ECMAScript engine would: `$` matches only at the very
// end of the text (not before a final newline), `\u`, `\U` and `\x` have their ECMAScript meaning,
// `[]` matches nothing, and an unknown escape of a letter stands for the letter itself. Texts are
// bytes (no UTF decoding), so `\x7F-\xFF` in a class is the range of bytes 0x7F to 0xFF.
//
// A pattern that does not compile never matches: every search and match of it reports no match.
// Matching is bounded: a search whose backtracking runs past the limits (per start position and
// over the whole text) stops and reports no match. Nothing here throws.
//
// A compiled Regex is immutable and may be used from several threads at once. Where PCRE2 has a
// JIT compiler the pattern is also compiled to machine code; a search that the JIT code cannot
// finish within its own stack or step count is run again by the interpreter, so the answers are
// the interpreter's.
class Regex {
public:
    enum class Flags : uint32_t {
        None = 0,
        IgnoreCase = 1u << 0,  // ASCII letters match either case
        Multiline = 1u << 1,   // ^ and $ also match at line breaks
    };

    // Bounds on the work of one search or match.
    struct Limits {
        // Backtracking steps tried from one start position.
        uint32_t stepsPerStart = 200'000;
        // Time for all start positions of one search together: the per-start limit alone lets
        // the work grow with the length of the text.
        uint32_t milliseconds = 250;
        // Heap that the matcher may use for its backtracking frames, in KiB.
        uint32_t heapKiB = 32 * 1024;
    };

    // The groups of one match. Group 0 is the whole match; a group that took no part in the match
    // (or lies beyond the pattern's groups) reads as "" and matched(i) is false.
    class Match {
    public:
        size_t size() const { return groups_.size(); }
        bool matched(size_t i) const { return i < groups_.size() && groups_[i].matched; }
        std::string str(size_t i = 0) const { return matched(i) ? groups_[i].text : std::string(); }
        size_t position(size_t i = 0) const { return matched(i) ? groups_[i].position : 0; }

    private:
        friend class Regex;
        struct Group {
            bool matched = false;
            size_t position = 0;
            std::string text;
        };
        std::vector<Group> groups_;
    };

    explicit Regex(std::string_view pattern, Flags flags = Flags::None);
    Regex(std::string_view pattern, Flags flags, Limits limits);
    ~Regex();
    Regex(Regex&&) noexcept;
    Regex& operator=(Regex&&) noexcept;
    Regex(const Regex&) = delete;
    Regex& operator=(const Regex&) = delete;

    // Whether the pattern compiled; error() says why not.
    bool valid() const;
    const std::string& error() const { return error_; }

    // Is there a match anywhere in the text (ECMAScript's test, std::regex_search)?
    bool search(std::string_view text) const;
    // The first match, leftmost, with its groups; `match` is cleared when there is none.
    bool search(std::string_view text, Match& match) const;

    // Does the whole text match (std::regex_match)?
    bool fullMatch(std::string_view text) const;
    bool fullMatch(std::string_view text, Match& match) const;

    // One-shot forms, through the process's shared compiled patterns (see shared()). Invalid
    // patterns give false.
    static bool search(std::string_view pattern, std::string_view text, Flags flags = Flags::None);
    static bool fullMatch(std::string_view pattern, std::string_view text,
                          Flags flags = Flags::None);

    // The pattern compiled once for the whole process, with the default limits: a compiled
    // pattern is immutable and each search keeps its working state to itself, so sharing it
    // changes no answer, only the cost of compiling again. Safe from any thread. The process
    // keeps up to kSharedPatterns patterns; past that it starts over.
    static std::shared_ptr<const Regex> shared(std::string_view pattern, Flags flags = Flags::None);
    static constexpr size_t kSharedPatterns = 1024;

private:
    enum class Anchor { Anywhere, WholeText };
    bool run(std::string_view text, Anchor anchor, Match* match) const;

    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string error_;
    Limits limits_;
};

constexpr Regex::Flags operator|(Regex::Flags a, Regex::Flags b) {
    return static_cast<Regex::Flags>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}

constexpr bool hasFlag(Regex::Flags set, Regex::Flags flag) {
    return (static_cast<uint32_t>(set) & static_cast<uint32_t>(flag)) != 0;
}

}  // namespace quorb
