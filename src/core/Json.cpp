// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Json.h"

#include <charconv>
#include <cstdint>
#include <system_error>

namespace ekx {

namespace {

// Turns a JSON text into a tree of JsonValue nodes. ParseJson checks the size, then a JsonReader
// walks the text once with a single cursor, at_: value() looks at one character and hands over to
// the reader for that kind, and object() and array() call value() again for what they hold. A
// false from any step passes straight up, and ParseJson drops the half-built tree. The accessors
// answer a wrong type or a missing name with the shared empty constants here, so lookups can be
// chained without checks.
const std::string kNoText;
const std::vector<JsonValue> kNoItems;
const JsonValue kNull;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// -1 for a character that is not a hexadecimal digit; hex4() relies on it to refuse the escape.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The first byte carries the length mark and the top bits, each later one six bits under 0x80.
// U+20AC takes the three-byte branch: 0xE2, 0x82, 0xAC. Surrogates are not caught here: string()
// replaces them before calling.
void AppendUtf8(std::string& out, std::uint32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

} // namespace

const std::string& JsonValue::toString() const { return type_ == String ? text_ : kNoText; }

const std::vector<JsonValue>& JsonValue::items() const { return type_ == Array ? items_ : kNoItems; }

const JsonValue& JsonValue::operator[](std::string_view key) const
{
    if (type_ != Object)
        return kNull;
    // object() keeps repeated names, so walking from the end is what makes the last one win. The
    // index is shared: items_[i] is the value of keys_[i].
    for (std::size_t i = keys_.size(); i-- > 0;)
        if (keys_[i] == key)
            return items_[i];
    return kNull;
}

// Recursive descent over the whole text; every failure is the document's.
class JsonReader {
public:
    explicit JsonReader(std::string_view text) : text_(text) {}

    bool document(JsonValue& out)
    {
        // Blanks may follow the root value; anything else left over refuses the document.
        return value(out, 0) && (skipSpace(), at_ == text_.size());
    }

private:
    bool value(JsonValue& out, int depth)
    {
        // The depth bounds the recursion, hence the stack; the root is at depth 0. values_ is one
        // count for the whole document, not one per container.
        if (depth > kMaxJsonDepth || ++values_ > kMaxJsonValues)
            return false;
        skipSpace();
        if (at_ >= text_.size())
            return false;
        switch (text_[at_]) {
        case '{':
            return object(out, depth);
        case '[':
            return array(out, depth);
        case '"':
            out.type_ = JsonValue::String;
            return string(out.text_);
        case 't':
            out.type_ = JsonValue::Bool;
            out.bool_ = true;
            return word("true");
        case 'f':
            out.type_ = JsonValue::Bool;
            return word("false");
        case 'n':
            // The type needs no setting: a new JsonValue is already Null.
            return word("null");
        default:
            // Any other character is tried as a number, and number() refuses what does not start
            // one.
            out.type_ = JsonValue::Number;
            return number(out.number_);
        }
    }

    bool object(JsonValue& out, int depth)
    {
        out.type_ = JsonValue::Object;
        ++at_;
        skipSpace();
        if (take('}'))
            return true;
        for (;;) {
            skipSpace();
            if (at_ >= text_.size() || text_[at_] != '"')
                return false;
            // The name goes in before its value, so a failure in between leaves keys_ longer than
            // items_. That is harmless only because a failed document is never returned.
            out.keys_.emplace_back();
            if (!string(out.keys_.back()))
                return false;
            skipSpace();
            if (!take(':'))
                return false;
            out.items_.emplace_back();
            // The reference to the last item stays good during the call: the recursion grows the
            // child's own vectors, not this one.
            if (!value(out.items_.back(), depth + 1))
                return false;
            skipSpace();
            if (take('}'))
                return true;
            // After a comma the loop wants another quote, so {"a":1,} is refused.
            if (!take(','))
                return false;
        }
    }

    bool array(JsonValue& out, int depth)
    {
        out.type_ = JsonValue::Array;
        ++at_;
        skipSpace();
        if (take(']'))
            return true;
        for (;;) {
            out.items_.emplace_back();
            if (!value(out.items_.back(), depth + 1))
                return false;
            skipSpace();
            if (take(']'))
                return true;
            // After a comma a value must follow: in [1,] the bracket reaches number(), which
            // refuses it.
            if (!take(','))
                return false;
        }
    }

    // At the opening quote.
    bool string(std::string& out)
    {
        ++at_;
        while (at_ < text_.size()) {
            const char c = text_[at_++];
            if (c == '"')
                return true;
            // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed,
            // and be refused as control characters.
            if (static_cast<unsigned char>(c) < 0x20)
                return false;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at_ >= text_.size())
                return false;
            switch (text_[at_++]) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                std::uint32_t unit = 0;
                if (!hex4(unit))
                    return false;
                // A pair of surrogates is one character; a lone one is none.
                if (unit >= 0xD800 && unit < 0xDC00 && text_.substr(at_, 2) == "\\u") {
                    // Kept in case the second escape is no low surrogate: the cursor then returns
                    // here and that escape is decoded on its own. For a true pair such as D83D
                    // DE00, 0x10000 + (0x3D << 10) + 0x200 gives U+1F600.
                    const std::size_t back = at_;
                    at_ += 2;
                    std::uint32_t low = 0;
                    if (!hex4(low))
                        return false;
                    if (low >= 0xDC00 && low < 0xE000)
                        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                    else
                        at_ = back;
                }
                AppendUtf8(out, unit >= 0xD800 && unit < 0xE000 ? 0xFFFD : unit);
                break;
            }
            default:
                return false;
            }
        }
        return false;
    }

    bool hex4(std::uint32_t& unit)
    {
        // at_ never passes the end of the text, so the subtraction cannot wrap.
        if (text_.size() - at_ < 4)
            return false;
        for (int i = 0; i < 4; ++i) {
            const int d = HexDigit(text_[at_++]);
            if (d < 0)
                return false;
            unit = unit * 16 + std::uint32_t(d);
        }
        return true;
    }

    // JSON's own grammar, then read without the locale (a French one
    // would want a comma).
    bool number(double& out)
    {
        const std::size_t start = at_;
        take('-');
        // A leading zero stands alone: in 01 the number ends after the 0, and the caller then
        // refuses the 1.
        if (take('0')) {
        } else if (at_ < text_.size() && IsDigit(text_[at_])) {
            digits();
        } else {
            return false;
        }
        if (take('.') && !digits())
            return false;
        if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
            ++at_;
            if (!take('+'))
                take('-');
            if (!digits())
                return false;
        }
        const char* first = text_.data() + start;
        const char* last = text_.data() + at_;
        const auto [end, ec] = std::from_chars(first, last, out);
        // A number out of a double's range, such as 1e999, sets ec and refuses the document.
        return ec == std::errc() && end == last;
    }

    bool digits()
    {
        const std::size_t start = at_;
        while (at_ < text_.size() && IsDigit(text_[at_]))
            ++at_;
        return at_ > start;
    }

    // What follows the word is not looked at: in truex the caller meets the x where it wants a
    // comma, a closing bracket or the end.
    bool word(std::string_view w)
    {
        if (text_.substr(at_, w.size()) != w)
            return false;
        at_ += w.size();
        return true;
    }

    bool take(char c)
    {
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }

    void skipSpace()
    {
        while (at_ < text_.size()
               && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r'))
            ++at_;
    }

    std::string_view text_;
    std::size_t at_ = 0;
    std::size_t values_ = 0;
};

std::optional<JsonValue> ParseJson(std::string_view text)
{
    if (text.size() > kMaxJsonBytes)
        return std::nullopt;
    JsonValue root;
    if (!JsonReader(text).document(root))
        return std::nullopt;
    return root;
}

} // namespace ekx
