#include "platform/Regex.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <chrono>

namespace quorb {

namespace {

using Clock = std::chrono::steady_clock;

// The options that give PCRE2 ECMAScript's reading of a pattern (see the header).
constexpr uint32_t kCompileOptions = PCRE2_ALT_BSUX | PCRE2_DOLLAR_ENDONLY |
                                     PCRE2_ALLOW_EMPTY_CLASS | PCRE2_NEVER_BACKSLASH_C |
                                     PCRE2_NEVER_UTF | PCRE2_NEVER_UCP;
constexpr uint32_t kExtraOptions = PCRE2_EXTRA_ALT_BSUX | PCRE2_EXTRA_BAD_ESCAPE_IS_LITERAL;

struct CalloutState {
    Clock::time_point deadline;
    uint64_t attempts = 0;
};

// Called at each start position the matcher tries (the pattern begins with a callout). A non-zero
// negative return ends the whole search with that error.
int startCallout(pcre2_callout_block*, void* data) {
    auto* state = static_cast<CalloutState*>(data);
    ++state->attempts;
    if (Clock::now() > state->deadline) return PCRE2_ERROR_MATCHLIMIT;
    return 0;
}

std::string errorText(int code) {
    PCRE2_UCHAR buffer[256];
    int n = pcre2_get_error_message(code, buffer, sizeof buffer);
    if (n < 0) return "regular expression error " + std::to_string(code);
    return std::string(reinterpret_cast<const char*>(buffer), static_cast<size_t>(n));
}

}  // namespace

struct Regex::Impl {
    pcre2_code* code = nullptr;
    ~Impl() { pcre2_code_free(code); }
};

Regex::Regex(std::string_view pattern, Flags flags) : Regex(pattern, flags, Limits{}) {}

Regex::Regex(std::string_view pattern, Flags flags, Limits limits) : limits_(limits) {
    uint32_t options = kCompileOptions;
    if (hasFlag(flags, Flags::IgnoreCase)) options |= PCRE2_CASELESS;
    if (hasFlag(flags, Flags::Multiline)) options |= PCRE2_MULTILINE;

    // ECMAScript rejects a pattern that ends in a lone backslash; PCRE2 would take it literally.
    size_t backslashes = 0;
    while (backslashes < pattern.size() && pattern[pattern.size() - 1 - backslashes] == '\\')
        ++backslashes;
    if (backslashes % 2 == 1) {
        error_ = "\\ at end of pattern";
        return;
    }

    pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
    if (!context) {
        error_ = "out of memory";
        return;
    }
    pcre2_set_compile_extra_options(context, kExtraOptions);
    // ECMAScript's `.` stops at both CR and LF, and so do its line anchors.
    pcre2_set_newline(context, PCRE2_NEWLINE_ANYCRLF);
    // Groups nested deeper than this make the pattern fail to compile rather than strain the compiler.
    pcre2_set_parens_nest_limit(context, 250);

    // The pattern is checked on its own first: the callout prefix below must not change whether a
    // pattern compiles.
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    pcre2_code* plain = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                      options, &errorCode, &errorOffset, context);
    if (!plain) {
        error_ = errorText(errorCode) + " at offset " + std::to_string(errorOffset);
        pcre2_compile_context_free(context);
        return;
    }
    pcre2_code_free(plain);

    // The same pattern behind a callout that runs at every start position, for the time budget.
    std::string guarded = "(?C1)";
    guarded.append(pattern);
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(guarded.data()), guarded.size(),
                                     options, &errorCode, &errorOffset, context);
    pcre2_compile_context_free(context);
    if (!code) {
        error_ = errorText(errorCode);
        return;
    }
    impl_ = std::make_unique<Impl>();
    impl_->code = code;
}

Regex::~Regex() = default;
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;

bool Regex::valid() const { return impl_ != nullptr; }

bool Regex::search(std::string_view text) const { return run(text, Anchor::Anywhere, nullptr); }
bool Regex::search(std::string_view text, Match& match) const {
    return run(text, Anchor::Anywhere, &match);
}
bool Regex::fullMatch(std::string_view text) const { return run(text, Anchor::WholeText, nullptr); }
bool Regex::fullMatch(std::string_view text, Match& match) const {
    return run(text, Anchor::WholeText, &match);
}

bool Regex::search(std::string_view pattern, std::string_view text, Flags flags) {
    return Regex(pattern, flags).search(text);
}

bool Regex::fullMatch(std::string_view pattern, std::string_view text, Flags flags) {
    return Regex(pattern, flags).fullMatch(text);
}

bool Regex::run(std::string_view text, Anchor anchor, Match* match) const {
    if (match) match->groups_.clear();
    if (!impl_) return false;

    pcre2_match_context* context = pcre2_match_context_create(nullptr);
    if (!context) return false;
    pcre2_set_match_limit(context, limits_.stepsPerStart);
    pcre2_set_heap_limit(context, limits_.heapKiB);

    CalloutState state;
    state.deadline = Clock::now() + std::chrono::milliseconds(limits_.milliseconds);
    pcre2_set_callout(context, startCallout, &state);

    pcre2_match_data* data = pcre2_match_data_create_from_pattern(impl_->code, nullptr);
    if (!data) {
        pcre2_match_context_free(context);
        return false;
    }

    uint32_t options = anchor == Anchor::WholeText ? (PCRE2_ANCHORED | PCRE2_ENDANCHORED) : 0;
    int rc = pcre2_match(impl_->code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0,
                         options, data, context);
    bool found = rc >= 0;
    if (found && match) {
        uint32_t groups = 0;
        pcre2_pattern_info(impl_->code, PCRE2_INFO_CAPTURECOUNT, &groups);
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
        uint32_t pairs = pcre2_get_ovector_count(data);
        match->groups_.resize(groups + 1);
        for (uint32_t i = 0; i <= groups && i < pairs; ++i) {
            PCRE2_SIZE begin = ovector[2 * i], end = ovector[2 * i + 1];
            if (begin == PCRE2_UNSET || end < begin) continue;
            auto& group = match->groups_[i];
            group.matched = true;
            group.position = begin;
            group.text.assign(text.data() + begin, end - begin);
        }
    }
    pcre2_match_data_free(data);
    pcre2_match_context_free(context);
    return found;
}

}  // namespace quorb
