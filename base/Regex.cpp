#include "base/Regex.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <chrono>
#include <mutex>
#include <unordered_map>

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

// What one thread's searches reuse from one search to the next: the match context (limits and
// callout, set again on every search), the JIT stack and the match data (grown to the largest
// number of groups seen). Nothing in it carries over from one search's answer to the next.
struct Scratch {
    pcre2_match_context* context = nullptr;
    pcre2_jit_stack* jitStack = nullptr;
    pcre2_match_data* data = nullptr;
    uint32_t pairs = 0;

    Scratch() {
        context = pcre2_match_context_create(nullptr);
        jitStack = pcre2_jit_stack_create(32 * 1024, 1024 * 1024, nullptr);
        if (context && jitStack) pcre2_jit_stack_assign(context, nullptr, jitStack);
    }
    ~Scratch() {
        pcre2_match_data_free(data);
        pcre2_jit_stack_free(jitStack);
        pcre2_match_context_free(context);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    pcre2_match_data* dataFor(uint32_t groups) {
        if (!data || pairs < groups + 1) {
            pcre2_match_data_free(data);
            pairs = groups + 1;
            data = pcre2_match_data_create(pairs, nullptr);
            if (!data) pairs = 0;
        }
        return data;
    }
};

Scratch& scratch() {
    thread_local Scratch s;
    return s;
}

bool jitAvailable() {
    static const bool available = [] {
        uint32_t jit = 0;
        return pcre2_config(PCRE2_CONFIG_JIT, &jit) >= 0 && jit == 1;
    }();
    return available;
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
    uint32_t groups = 0;
    bool jit = false;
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

    // The pattern runs behind a callout at every start position, for the time budget. The
    // callout prefix must not change whether a pattern compiles, and errors are told for the
    // pattern as written: so a prefixed pattern that fails is compiled again alone, for its error.
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    std::string guarded = "(?C1)";
    guarded.append(pattern);
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(guarded.data()), guarded.size(),
                                     options, &errorCode, &errorOffset, context);
    if (!code) {
        pcre2_code* plain =
            pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options,
                          &errorCode, &errorOffset, context);
        if (plain) {
            pcre2_code_free(plain);
            error_ = "the pattern cannot stand behind the start callout";
        } else {
            error_ = errorText(errorCode) + " at offset " + std::to_string(errorOffset);
        }
        pcre2_compile_context_free(context);
        return;
    }
    pcre2_compile_context_free(context);
    impl_ = std::make_unique<Impl>();
    impl_->code = code;
    pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &impl_->groups);
    impl_->jit = jitAvailable() && pcre2_jit_compile(code, PCRE2_JIT_COMPLETE) == 0;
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
    return shared(pattern, flags)->search(text);
}

bool Regex::fullMatch(std::string_view pattern, std::string_view text, Flags flags) {
    return shared(pattern, flags)->fullMatch(text);
}

std::shared_ptr<const Regex> Regex::shared(std::string_view pattern, Flags flags) {
    static std::mutex mutex;
    static std::unordered_map<std::string, std::shared_ptr<const Regex>> patterns;
    std::string key(1, static_cast<char>(static_cast<uint32_t>(flags)));
    key.append(pattern);
    {
        std::lock_guard lock(mutex);
        auto found = patterns.find(key);
        if (found != patterns.end()) return found->second;
    }
    // Compiled outside the lock: two threads may compile the same pattern once each; the first
    // one stored is kept.
    auto compiled = std::make_shared<const Regex>(pattern, flags);
    std::lock_guard lock(mutex);
    if (patterns.size() >= kSharedPatterns) patterns.clear();
    return patterns.emplace(std::move(key), std::move(compiled)).first->second;
}

bool Regex::run(std::string_view text, Anchor anchor, Match* match) const {
    if (match) match->groups_.clear();
    if (!impl_) return false;

    Scratch& work = scratch();
    pcre2_match_data* data = work.dataFor(impl_->groups);
    if (!work.context || !data) return false;
    pcre2_set_match_limit(work.context, limits_.stepsPerStart);
    pcre2_set_heap_limit(work.context, limits_.heapKiB);
    CalloutState state;
    state.deadline = Clock::now() + std::chrono::milliseconds(limits_.milliseconds);
    pcre2_set_callout(work.context, startCallout, &state);

    const uint32_t options = anchor == Anchor::WholeText ? (PCRE2_ANCHORED | PCRE2_ENDANCHORED) : 0;
    const auto subject = reinterpret_cast<PCRE2_SPTR>(text.data());
    int rc = pcre2_match(impl_->code, subject, text.size(), 0, options, data, work.context);
    if (impl_->jit && (rc == PCRE2_ERROR_JIT_STACKLIMIT || rc == PCRE2_ERROR_MATCHLIMIT)) {
        // The JIT code counts its steps its own way and has a stack of its own: where either
        // ran out, the interpreter decides, within the same time budget.
        rc = pcre2_match(impl_->code, subject, text.size(), 0, options | PCRE2_NO_JIT, data,
                         work.context);
    }
    pcre2_set_callout(work.context, nullptr, nullptr);
    const bool found = rc >= 0;
    if (found && match) {
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
        const uint32_t pairs = pcre2_get_ovector_count(data);
        match->groups_.resize(impl_->groups + 1);
        for (uint32_t i = 0; i <= impl_->groups && i < pairs; ++i) {
            PCRE2_SIZE begin = ovector[2 * i], end = ovector[2 * i + 1];
            if (begin == PCRE2_UNSET || end < begin) continue;
            auto& group = match->groups_[i];
            group.matched = true;
            group.position = begin;
            group.text.assign(text.data() + begin, end - begin);
        }
    }
    return found;
}

}  // namespace quorb
