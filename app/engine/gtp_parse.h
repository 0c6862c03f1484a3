#pragma once

// The text forms that pass between the application and the engine program, and how they become
// the engine's records. Pure functions: nothing here touches a process.

#include "engine/engine_types.h"

#include <QList>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <vector>

// "black" for Stone::black, "white" for any other stone.
QString colorWord(Stone stone);

// The vertex of a point: column letter, then the row counted from the bottom.
QString toGtp(Point point, int boardSize);
// The point of a vertex; throws GoEngineException "无法解析 GTP 坐标：" + text.
Point fromGtp(QStringView text, int boardSize);
std::optional<Point> tryFromGtp(QStringView text, int boardSize);

// The komi as a real number with at least one digit after the point.
QString formatKomi(double komi);

// The "info " segments of an analysis line, before any " rootInfo " part.
QStringList splitInfoSegments(QStringView line);
// None for a pass, an unreadable move, or a candidate KataGo lists as a symmetric copy of another
// ("isSymmetryOf"): the same idea turned on the board, searched as the move it copies.
std::optional<MoveSuggestion> parseSuggestionSegment(QStringView segment, int boardSize);
// The distinct suggestions of a line, best first, their orders renumbered 0, 1, 2 ... once the
// copies and passes are left out.
std::vector<MoveSuggestion> parseSuggestions(QStringView line, int boardSize);
std::optional<int> rootVisits(QStringView line);
// The candidates' visits, symmetric copies left out.
int sumAnalysisVisits(QStringView line);
// The visits behind a line: rootInfo's, else the sum of the candidates'.
int analysisLineVisits(QStringView line);
std::optional<BoardEval> parseAnalysisLine(QStringView line, int boardSize);

// The reply of "kata-raw-nn 0", turned to Black's side.
std::optional<BoardEval> parseRawNnEval(QStringView reply, int boardSize);
// The reply of "kata-get-models" (a JSON list of the loaded networks): available when one of
// them uses the rank profile, unavailable when every one says it does not, else unknown.
RankSupport parseModelsRankSupport(QStringView reply);

// The reply of "final_score": Black's lead in points.
std::optional<double> parseFinalScore(QStringView reply);

struct BackendInfo {
    QString backend;  // "Metal" or "OpenCL"
    QString device;

    friend bool operator==(const BackendInfo &, const BackendInfo &) = default;
};

// The compute backend named in the engine's error output at start, if any line names it.
std::optional<BackendInfo> parseBackendBanner(const QStringList &lines);
