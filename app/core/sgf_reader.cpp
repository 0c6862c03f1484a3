#include "core/sgf.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>

// One pass over the text with an index and a depth counter: nothing here recurses, and
// only the properties the record needs are copied out, so neither deep nesting nor
// megabytes of input can exhaust the stack or memory.

namespace {

constexpr std::string_view letters = "abcdefghijklmnopqrs";

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool isLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

std::string_view trim(std::string_view s)
{
    while (!s.empty() && isSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

// Index of the bracket that closes the value whose content starts at `from`, or the end of
// the text when it is missing; a backslash skips the character after it.
std::size_t valueEnd(std::string_view text, std::size_t from)
{
    std::size_t i = from;
    while (true) {
        i = text.find_first_of("\\]", i);
        if (i == std::string_view::npos)
            return text.size();
        if (text[i] == ']')
            return i;
        i += 2;
        if (i >= text.size())
            return text.size();
    }
}

std::size_t skipValue(std::string_view text, std::size_t from)
{
    const std::size_t end = valueEnd(text, from);
    return end < text.size() ? end + 1 : end;
}

// A backslash and the character after it become that character, except before a line break.
void unescapeInto(std::string_view raw, std::string &out)
{
    out.clear();
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '\\') {
            out += raw[i];
        } else if (i + 1 < raw.size()) {
            const char next = raw[i + 1];
            if (next == '\n' || next == '\r')
                out += '\\';
            out += next;
            ++i;
        }  // a backslash that ends an unterminated value is dropped
    }
}

// Only two-character values can name a point, so set-up lists keep just those, compactly:
// a file of millions of set-up values then costs less memory than its own text.
using LetterPair = std::array<char, 2>;

std::optional<Point> pointOf(std::string_view value, int size)
{
    if (value.size() != 2)
        return std::nullopt;
    const auto x = letters.find(value[0]);
    const auto y = letters.find(value[1]);
    if (x == std::string_view::npos || y == std::string_view::npos)
        return std::nullopt;
    if (int(x) >= size || int(y) >= size)
        return std::nullopt;
    return Point{int(x), int(y)};
}

// An optional sign and decimal digits; values beyond int saturate so that they stay out of range.
std::optional<int> parseInteger(std::string_view s)
{
    bool negative = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    if (s.empty())
        return std::nullopt;
    long long value = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = std::min<long long>(value * 10 + (c - '0'), 1LL << 40);
    }
    value = negative ? -value : value;
    return int(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

std::optional<double> parseReal(std::string_view s)
{
    if (s.size() > 1 && s[0] == '+' && s[1] != '-' && s[1] != '+')
        s.remove_prefix(1);
    double value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end != s.data() + s.size())
        return std::nullopt;
    return value;
}

// The properties the record reads; everything else is skipped without being copied.
enum class Prop { other, b, w, ab, aw, sz, km, re };

Prop propOf(std::string_view id)
{
    if (id == "B")
        return Prop::b;
    if (id == "W")
        return Prop::w;
    if (id == "AB")
        return Prop::ab;
    if (id == "AW")
        return Prop::aw;
    if (id == "SZ")
        return Prop::sz;
    if (id == "KM")
        return Prop::km;
    if (id == "RE")
        return Prop::re;
    return Prop::other;
}

// Collects one main-line node at a time and turns it into the record when the node ends.
class RecordBuilder {
public:
    enum class Need { nothing, firstValue, allValues };

    // Root properties matter in node 0, set-up in nodes 0 and 1, moves everywhere.
    Need need(Prop p) const
    {
        const long long node = node_ < 0 ? 0 : node_;
        switch (p) {
        case Prop::b:
        case Prop::w:
            return Need::firstValue;
        case Prop::ab:
        case Prop::aw:
            return node < 2 ? Need::allValues : Need::nothing;
        case Prop::sz:
        case Prop::km:
        case Prop::re:
            return node == 0 ? Need::firstValue : Need::nothing;
        default:
            return Need::nothing;
        }
    }

    bool hasNode() const { return node_ >= 0; }

    void beginNode()
    {
        flush();
        ++node_;
        current_ = {};
    }

    // A second occurrence of an identifier in one node replaces the first.
    void set(Prop p, std::string &&firstValue)
    {
        switch (p) {
        case Prop::b:
            current_.b = std::move(firstValue);
            break;
        case Prop::w:
            current_.w = std::move(firstValue);
            break;
        case Prop::sz:
            current_.sz = std::move(firstValue);
            break;
        case Prop::km:
            current_.km = std::move(firstValue);
            break;
        case Prop::re:
            current_.re = std::move(firstValue);
            break;
        default:
            break;
        }
    }

    void setList(Prop p, std::vector<LetterPair> &&pairs)
    {
        (p == Prop::ab ? current_.ab : current_.aw) = std::move(pairs);
    }

    SgfGame finish()
    {
        flush();
        return std::move(game_);
    }

private:
    struct Node {
        std::optional<std::string> b, w, sz, km, re;
        std::optional<std::vector<LetterPair>> ab, aw;
    };

    void flush()
    {
        if (node_ < 0)
            return;
        if (node_ == 0)
            readRoot();
        if (node_ < 2) {
            addSetup(current_.ab, Stone::black);
            addSetup(current_.aw, Stone::white);
        }
        if (current_.b)
            game_.moves.push_back({Stone::black, pointOf(*current_.b, game_.size)});
        if (current_.w)
            game_.moves.push_back({Stone::white, pointOf(*current_.w, game_.size)});
    }

    void readRoot()
    {
        if (current_.sz) {
            const std::string_view sz = *current_.sz;
            const std::size_t colon = sz.find(':');
            game_.size = parseInteger(trim(sz.substr(0, colon))).value_or(19);
            if (colon != std::string_view::npos) {
                const auto rows = parseInteger(trim(sz.substr(colon + 1)));
                game_.rectangular = !rows || *rows != game_.size;
            }
        }
        if (current_.km)
            game_.komi = normalizeKomi(parseReal(trim(*current_.km)).value_or(kDefaultKomi));
        if (current_.re && !trim(*current_.re).empty())
            game_.result = std::string(trim(*current_.re));
    }

    void addSetup(const std::optional<std::vector<LetterPair>> &pairs, Stone color)
    {
        if (!pairs)
            return;
        for (const LetterPair &v : *pairs) {
            if (auto p = pointOf(std::string_view(v.data(), 2), game_.size))
                game_.setup.push_back({color, *p});
        }
    }

    long long node_ = -1;
    Node current_;
    SgfGame game_;
};

// The index just past the variation whose opening bracket lies before `from`, its values and
// nested variations skipped whole.
std::size_t skipVariation(std::string_view text, std::size_t from)
{
    const std::size_t n = text.size();
    std::size_t i = from;
    long long depth = 1;
    while (i < n && depth > 0) {
        const char s = text[i];
        if (s == '[') {
            i = skipValue(text, i + 1);
            continue;
        }
        depth += s == '(' ? 1 : s == ')' ? -1 : 0;
        ++i;
    }
    return i;
}

std::size_t skipSpace(std::string_view text, std::size_t i)
{
    while (i < text.size() && isSpace(text[i]))
        ++i;
    return i;
}

// The property whose identifier starts at `i`, and `i` moved past it. Only upper-case letters
// count, so long names such as AddBlack read as AB.
Prop readIdentifier(std::string_view text, std::size_t &i)
{
    char id[2];
    std::size_t idLength = 0;
    for (; i < text.size() && isLetter(text[i]); ++i) {
        if (text[i] < 'A' || text[i] > 'Z')
            continue;
        if (idLength < 2)
            id[idLength] = text[i];
        ++idLength;
    }
    return idLength <= 2 ? propOf(std::string_view(id, idLength)) : Prop::other;
}

// The values of one property as far as the record needs them.
struct PropertyValues {
    std::optional<std::string> first;
    std::vector<LetterPair> pairs;
    bool any = false;
};

// Reads the bracketed values from `i` (past the identifier) and moves `i` past the last one.
PropertyValues readValues(std::string_view text, std::size_t &i, RecordBuilder::Need need)
{
    const std::size_t n = text.size();
    PropertyValues values;
    std::string value;
    for (i = skipSpace(text, i); i < n && text[i] == '['; i = skipSpace(text, i)) {
        const std::size_t end = valueEnd(text, i + 1);
        if (need == RecordBuilder::Need::firstValue && !values.any) {
            unescapeInto(text.substr(i + 1, end - i - 1), value);
            values.first = std::move(value);
        } else if (need == RecordBuilder::Need::allValues) {
            unescapeInto(text.substr(i + 1, end - i - 1), value);
            if (value.size() == 2)
                values.pairs.push_back({value[0], value[1]});
        }
        values.any = true;
        i = end < n ? end + 1 : end;
    }
    return values;
}

// One property from its identifier at `i` to past its last value, handed to the builder.
std::size_t readProperty(std::string_view text, std::size_t i, RecordBuilder &builder)
{
    const Prop prop = readIdentifier(text, i);
    const auto need = builder.need(prop);
    PropertyValues values = readValues(text, i, need);
    if (!builder.hasNode())
        builder.beginNode();
    // Values that were read replace an earlier occurrence, even when none names a point.
    if (values.first)
        builder.set(prop, std::move(*values.first));
    if (values.any && need == RecordBuilder::Need::allValues)
        builder.setList(prop, std::move(values.pairs));
    return i;
}

// Walks the first game tree's main line: the first variation at every fork is followed,
// its later siblings are skipped whole.
void readMainLine(std::string_view text, RecordBuilder &builder)
{
    const std::size_t n = text.size();
    std::size_t i = text.find('(');
    if (i == std::string_view::npos)
        return;
    ++i;
    long long depth = 1;
    bool justBranched = false;  // a variation was just opened or closed
    while (i < n && depth > 0) {
        const char c = text[i];
        if (c == '(' && !justBranched) {
            justBranched = true;
            ++depth;
            ++i;
        } else if (c == '(') {
            i = skipVariation(text, i + 1);
        } else if (c == ')') {
            justBranched = true;
            --depth;
            ++i;
        } else if (c == ';') {
            builder.beginNode();
            justBranched = false;
            ++i;
        } else if (isLetter(c)) {
            i = readProperty(text, i, builder);
        } else {
            ++i;
        }
    }
}

}  // namespace

SgfGame parseSgf(std::string_view text)
{
    RecordBuilder builder;
    readMainLine(text, builder);
    return builder.finish();
}
