#pragma once

#include "playouts.h"
#include "standin_config.h"

#include "core/go_board.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The failure modes, read from the environment (see main.cpp).
struct Faults {
    int crashAfter = -1;
    std::vector<std::string> crashOn;
    std::string firstLaunchMarker;
    int crashCode = 3;
    std::vector<std::string> hangOn;
    int delayMs = 0;
    std::vector<std::string> errorOn;
    std::vector<std::string> garbleOn;
    bool silentAnalysis = false;
    int analysisLines = -1;
    int crashAfterInfo = -1;
    std::string logPath;
    std::optional<std::string> genmoveReply;
    bool refuseProfile = false;
    int visitsPerLine = -1;  // -1: two per candidate asked for
    bool noModelsCommand = false;
    std::string crashReason;  // written on the error output before a crash
    bool exitAfterName = false;
    std::vector<std::string> endlessOn;
    bool endlessOneLine = false;  // one line without end, rather than lines without end
    bool floodErrors = false;
    std::vector<std::string> stopOn;
    std::vector<std::string> killOn;
    std::string leanTo;  // a vertex: the ownership kata-analyze reports leans to Black around it

    static Faults fromEnvironment();
};

// What "kata-analyze" asked for; the session produces its lines one by one.
struct AnalysisStream {
    std::unique_ptr<PlayoutSearch> search;
    int intervalMs = 1000;
    int maxMoves = -1;            // the lines of a report, symmetric copies counted; -1: no limit
    std::vector<int> symmetries;  // of the position searched, 0 first
    bool ownership = false;
    bool movesOwnership = false;
    bool rootInfo = false;
    bool garbled = false;
    bool silent = false;
    int linesLeft = -1;  // -1: until the next command
    bool ended = false;
};

// One GTP conversation: the position (rules from the core's board), the parameters, the replies.
class GtpSession {
public:
    using Output = std::function<void(const std::string &)>;

    GtpSession(const StandinConfig &config, Faults faults, std::uint64_t seed, Output output);

    // Answers one command line; answers a stream when the command started an analysis.
    std::optional<AnalysisStream> handle(const std::string &line);
    // The next "info" line of a stream, or none when the stream stays silent or has ended.
    std::optional<std::string> nextInfoLine(AnalysisStream &stream);
    bool quitRequested() const { return quit_; }
    // The networks named on the command line, for "kata-get-models" (the human one may be empty).
    void setModels(std::string model, std::string humanModel);

private:
    struct Ply {
        GoBoard before;
        Stone color;
        bool pass;
    };

    std::string dispatch(const std::vector<std::string> &words, bool &error, std::optional<AnalysisStream> &stream);
    std::string genmove(Stone color, bool &error);
    std::string rawNn();
    std::string finalScore();
    std::string models() const;
    std::string setPosition(const std::vector<std::string> &words, bool &error);
    void crashIfDue(const std::string &command);
    // Writes the crash reason to the error output and exits with the crash code, unless the
    // first-launch marker says this launch is not the first.
    void crash();
    [[noreturn]] void endlessReply();
    Stone sideToMove() const;
    // Values as the configuration's reportAnalysisWinratesAs asks for them.
    double reportSign(Stone toMove) const;

    Faults faults_;
    std::uint64_t seed_;
    Output output_;
    std::string reportAs_ = "SIDETOMOVE";
    int maxVisits_ = 500;
    std::string profile_ = "rank_3d";
    std::string model_;
    std::string humanModel_;
    int size_ = 19;
    double komi_ = 7.5;
    GoBoard board_{19};
    std::vector<Ply> history_;
    int commands_ = 0;
    int infoLines_ = 0;
    bool quit_ = false;
};

std::optional<Point> parseVertex(const std::string &text, int size);
std::optional<Stone> parseColor(const std::string &text);
