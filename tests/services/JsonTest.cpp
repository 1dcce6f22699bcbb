#include "services/Json.h"

#include <gtest/gtest.h>

#include <string>

using namespace quorb;
using services::kMaxJsonDepth;

namespace {
std::string nested(size_t depth, bool objects) {
    std::string text;
    for (size_t i = 0; i < depth; ++i) text += objects ? "{\"a\":" : "[";
    text += "1";
    for (size_t i = 0; i < depth; ++i) text += objects ? "}" : "]";
    return text;
}
}  // namespace

// Deep input is refused while it is parsed, whatever its depth: nothing recursive runs over it.
TEST(Json, NestingDeeperThanTheLimitIsRefusedWithoutOverflow) {
    for (bool objects : {false, true}) {
        EXPECT_NO_THROW(services::parseJson(nested(kMaxJsonDepth, objects)));
        for (size_t depth : {kMaxJsonDepth + 1, size_t{30000}, size_t{1000000}}) {
            EXPECT_THROW(services::parseJson(nested(depth, objects)), nlohmann::json::parse_error)
                << depth;
        }
    }
    EXPECT_THROW(services::parseJson(nested(40, true), 32), nlohmann::json::parse_error);

    // A value built in code (or a DOM parsed elsewhere) is checked on conversion as well.
    backend::Variant deep(int64_t{1});
    for (size_t i = 0; i <= kMaxJsonDepth; ++i)
        deep = backend::Variant(backend::Variant::List{deep});
    EXPECT_THROW(services::dumpJson(deep), nlohmann::json::out_of_range);
    EXPECT_THROW(services::fromJson(nlohmann::json::parse(nested(100000, false))),
                 nlohmann::json::out_of_range);
}
