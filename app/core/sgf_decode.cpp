#include "core/sgf.h"

namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";  // U+FFFD

// Accepted range of the second byte for a lead byte, or {0, 0} when the lead is invalid.
struct Lead {
    int length;
    unsigned char low;
    unsigned char high;
};

Lead leadOf(unsigned char b)
{
    if (b >= 0xC2 && b <= 0xDF)
        return {2, 0x80, 0xBF};
    if (b == 0xE0)
        return {3, 0xA0, 0xBF};  // no overlong forms
    if (b == 0xED)
        return {3, 0x80, 0x9F};  // no surrogates
    if (b >= 0xE1 && b <= 0xEF)
        return {3, 0x80, 0xBF};
    if (b == 0xF0)
        return {4, 0x90, 0xBF};
    if (b >= 0xF1 && b <= 0xF3)
        return {4, 0x80, 0xBF};
    if (b == 0xF4)
        return {4, 0x80, 0x8F};  // nothing above U+10FFFF
    return {0, 0, 0};
}

}  // namespace

// Each maximal malformed subpart becomes one U+FFFD, as the Unicode standard recommends.
std::string decodeSgfBytes(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            out.push_back(char(b));
            ++i;
            continue;
        }
        const Lead lead = leadOf(b);
        std::size_t good = lead.length == 0 ? 0 : 1;
        if (good == 1 && i + 1 < n) {
            const auto second = static_cast<unsigned char>(bytes[i + 1]);
            if (second >= lead.low && second <= lead.high) {
                good = 2;
                while (good < std::size_t(lead.length) && i + good < n
                       && (static_cast<unsigned char>(bytes[i + good]) & 0xC0) == 0x80) {
                    ++good;
                }
            }
        }
        if (lead.length != 0 && good == std::size_t(lead.length)) {
            out.append(bytes.substr(i, good));
        } else {
            out.append(replacement);
        }
        i += good == 0 ? 1 : good;
    }
    return out;
}
