#pragma once
// A small PCRE2 wrapper for the asset tests: compile once, search anywhere, read capture groups.
// The app's detection patterns are ECMAScript; PCRE2 with PCRE2_ALT_BSUX and PCRE2_MATCH_UNSET_BACKREF
// reads them the way an ECMAScript engine does for everything the catalogue uses: on bytes, with
// "$" only at the very end.

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorb_test {

class SeedRegex {
public:
    // Compiles the pattern; `error()` holds the compiler's message when that failed.
    explicit SeedRegex(const std::string& pattern) {
        int code = 0;
        PCRE2_SIZE offset = 0;
        code_.reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                  PCRE2_ALT_BSUX | PCRE2_MATCH_UNSET_BACKREF | PCRE2_DOLLAR_ENDONLY, &code,
                                  &offset, nullptr));
        if (!code_) {
            PCRE2_UCHAR buffer[256];
            pcre2_get_error_message(code, buffer, sizeof buffer);
            error_ = std::string(reinterpret_cast<char*>(buffer)) + " at offset " +
                     std::to_string(offset);
        }
    }

    bool ok() const { return code_ != nullptr; }
    const std::string& error() const { return error_; }

    // True when the pattern matches anywhere in the text.
    bool search(std::string_view text) const { return !findAll(text, 1).empty(); }

    // Every non-overlapping match, as its capture groups (group 0 is the whole match; an unset
    // group is empty), at most `limit` matches.
    std::vector<std::vector<std::string>> findAll(std::string_view text,
                                                  size_t limit = SIZE_MAX) const {
        std::vector<std::vector<std::string>> out;
        if (!code_) return out;
        std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> data(
            pcre2_match_data_create_from_pattern(code_.get(), nullptr), &pcre2_match_data_free);
        PCRE2_SIZE start = 0;
        while (out.size() < limit && start <= text.size()) {
            int rc = pcre2_match(code_.get(), reinterpret_cast<PCRE2_SPTR>(text.data()),
                                 text.size(), start, 0, data.get(), nullptr);
            if (rc < 0) break;
            PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data.get());
            std::vector<std::string> groups;
            for (int i = 0; i < rc; ++i) {
                if (ov[2 * i] == PCRE2_UNSET) groups.emplace_back();
                else groups.emplace_back(text.substr(ov[2 * i], ov[2 * i + 1] - ov[2 * i]));
            }
            out.push_back(std::move(groups));
            start = ov[1] > ov[0] ? ov[1] : ov[1] + 1;
        }
        return out;
    }

private:
    struct Free {
        void operator()(pcre2_code* c) const { pcre2_code_free(c); }
    };
    std::unique_ptr<pcre2_code, Free> code_;
    std::string error_;
};

}  // namespace quorb_test
