/*
 * Reads a settings file line by line into a map: each line loses its '#' comment, is trimmed, and
 * is split into key and value. A malformed line or a repeated key throws, so the caller never
 * receives a partly filled map.
 */
#include "standin_config.h"

#include <fstream>
#include <stdexcept>

namespace {

// Carriage returns go too, so files with Windows line ends read the same.
std::string trim(const std::string &text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

}  // namespace

// A key written with nothing after '=' yields an empty string, not nullopt.
std::optional<std::string> StandinConfig::get(const std::string &key) const
{
    const auto it = values.find(key);
    if (it == values.end())
        return std::nullopt;
    return it->second;
}

StandinConfig readStandinConfig(const std::string &path)
{
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("Could not open config file: " + path);
    StandinConfig config;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        const auto hash = line.find('#');
        const std::string content = trim(hash == std::string::npos ? line : line.substr(0, hash));
        if (content.empty())
            continue;
        // Only the first '=' splits: "a = b=c" gives a the value b=c.
        const auto equals = content.find('=');
        if (equals == std::string::npos)
            throw std::runtime_error("Could not parse line " + std::to_string(number) + " in config file: " + line);
        const std::string key = trim(content.substr(0, equals));
        if (config.values.count(key))
            throw std::runtime_error("Key '" + key + "' was specified multiple times in " + path);
        config.values[key] = trim(content.substr(equals + 1));
    }
    return config;
}
