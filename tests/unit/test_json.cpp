// SPDX-License-Identifier: GPL-3.0-or-later
// The JSON reader for other programs' answers: the values as JSON defines
// them, whatever the locale, and nothing at all for a malformed or
// oversized document.
#include "core/Json.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

using ekx::JsonValue;
using ekx::ParseJson;

TEST(Json, ValuesAsWritten)
{
    // A French locale, where the program runs, writes 1,5: JSON's 1.5 still reads.
    const char* french = std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
    const auto doc = ParseJson(R"( {"n": -1.5e2, "z": 0, "t": true, "f": false, "x": null,
        "s": "a\"b\\c\/d\b\f\n\r\t\u00e9\u20ac\ud83d\ude00\ud800x", "a": [1, [2], {}], "k": 1, "k": 2} )");
    if (french)
        std::setlocale(LC_NUMERIC, "C");
    ASSERT_TRUE(doc);
    const JsonValue& v = *doc;
    EXPECT_DOUBLE_EQ(v["n"].toDouble(), -150);
    EXPECT_EQ(v["z"].type(), JsonValue::Number);
    EXPECT_TRUE(v["t"].toBool());
    EXPECT_FALSE(v["f"].toBool(true));
    EXPECT_EQ(v["x"].type(), JsonValue::Null);
    // A lone surrogate is the replacement character, a pair one character.
    EXPECT_EQ(v["s"].toString(), "a\"b\\c/d\b\f\n\r\té€😀\xEF\xBF\xBDx");
    ASSERT_EQ(v["a"].items().size(), 3u);
    EXPECT_DOUBLE_EQ(v["a"].items()[1].items()[0].toDouble(), 2);
    EXPECT_TRUE(v["a"].items()[2].isObject());
    EXPECT_DOUBLE_EQ(v["k"].toDouble(), 2); // the last of a name
    // Of another type, or missing: the fallback.
    EXPECT_EQ(v["s"].toDouble(7), 7);
    EXPECT_EQ(v["missing"].toString(), "");
    EXPECT_TRUE(v["n"]["x"].items().empty());
    EXPECT_EQ(v["a"]["x"].type(), JsonValue::Null);
}

TEST(Json, MalformedOrOversizedIsNothing)
{
    std::string deepest, tooDeep;
    for (int i = 0; i <= ekx::kMaxJsonDepth; ++i)
        deepest = "[" + deepest + "]";
    tooDeep = "[" + deepest + "]";
    std::string many = "[";
    for (std::size_t i = 0; i < ekx::kMaxJsonValues; ++i)
        many += "0,";
    many.back() = ']';
    ASSERT_TRUE(ParseJson(deepest));
    const struct {
        const char* what;
        std::string json;
    } cases[] = {
        {"empty", ""},
        {"only space", "  "},
        {"cut in an object", R"({"a":1)"},
        {"cut in a string", R"(["abc)"},
        {"cut in an escape", R"(["\u12)"},
        {"a bad escape", R"(["\x"])"},
        {"a control character in a string", "[\"a\nb\"]"},
        {"a trailing comma", "[1,]"},
        {"a missing colon", R"({"a" 1})"},
        {"a name that is not a string", "{a:1}"},
        {"garbage after", "{} x"},
        {"two documents", "{}{}"},
        {"a leading zero", "[01]"},
        {"a bare dot", "[1.]"},
        {"a bare exponent", "[1e]"},
        {"a plus sign", "[+1]"},
        {"out of range", "[1e400]"},
        {"a word cut", "[tru]"},
        {"a NUL byte", std::string("[1]\0", 4)},
        {"too deep", tooDeep},
        {"too many values", many},
        {"too long", std::string(ekx::kMaxJsonBytes + 1, ' ')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(ParseJson(c.json));
    }
}

} // namespace
