#pragma once

#include <map>
#include <optional>
#include <string>

// A KataGo configuration file: "key = value" lines, "#" comments. A key given twice is an
// error, as in KataGo.
struct StandinConfig {
    std::map<std::string, std::string> values;

    std::optional<std::string> get(const std::string &key) const;
};

// Throws std::runtime_error with KataGo's kind of message.
StandinConfig readStandinConfig(const std::string &path);
