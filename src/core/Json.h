// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// JSON from other programs (sway's IPC answers), read without a toolkit.
// Their answers are outside input: the text, the nesting and the number of
// values are bounded, and anything malformed reads as nothing at all.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ekx {

class JsonValue {
public:
    enum Type { Null, Bool, Number, String, Array, Object };

    Type type() const { return type_; }
    bool isObject() const { return type_ == Object; }
    // A value of another type reads as the fallback, as missing keys do.
    bool toBool(bool fallback = false) const { return type_ == Bool ? bool_ : fallback; }
    double toDouble(double fallback = 0) const { return type_ == Number ? number_ : fallback; }
    // Empty unless a string; escapes decoded to UTF-8.
    const std::string& toString() const;
    // An array's items; none for any other type.
    const std::vector<JsonValue>& items() const;
    // An object's member (the last of that name); null when absent or not an object.
    const JsonValue& operator[](std::string_view key) const;

private:
    friend class JsonReader;
    Type type_ = Null;
    bool bool_ = false;
    double number_ = 0;
    std::string text_;              // a string's bytes
    std::vector<std::string> keys_; // an object's names, one per item
    std::vector<JsonValue> items_;  // an array's items, an object's values
};

inline constexpr std::size_t kMaxJsonBytes = 16u << 20;
inline constexpr int kMaxJsonDepth = 256;
// About 100 bytes each: at most some 50 MiB for the largest document.
inline constexpr std::size_t kMaxJsonValues = 1u << 19;

// The document, or nullopt when it is not JSON or passes a limit.
std::optional<JsonValue> ParseJson(std::string_view text);

} // namespace ekx
