/*
 * Answers GTP commands as a small imitation of KataGo, with failures switched on by environment
 * variables. Each command line enters through handle, which applies the faults, has dispatch act
 * on the position and parameters, and writes the framed reply through output_. The analysis
 * command instead hands back a stream, and the caller then asks nextInfoLine for its report lines
 * one at a time. Board, history, komi and profile are shared by the commands, so a reply depends
 * on the ones before it. Move choice, scoring and network output all come from short PlayoutSearch
 * runs, whose black-based figures are turned to the viewpoint each reply needs.
 */
#include "gtp_session.h"

#include "core/go_game.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace {

// Column letters in board order, without "I" as GTP prescribes, so the index of a letter is its x:
// "H" is 7 and "J" is 8.
const std::string columns = "ABCDEFGHJKLMNOPQRST";
// Ordered from weakest to strongest: the index is the level that genmove computes with, so the
// order matters.
const char *const profiles[] = {"rank_10k", "rank_5k", "rank_1k", "rank_1d",
                                "rank_2d",  "rank_3d", "rank_4d", "rank_5d"};

// An unset variable and an empty one both give an empty string; where the difference counts,
// std::getenv has to be asked directly.
std::string env(const char *name)
{
    const char *value = std::getenv(name);
    return value ? value : "";
}

// Empty parts are dropped, so an unset variable gives an empty list. This matters because an empty
// prefix would make matchesAny accept every command.
std::vector<std::string> splitOn(const std::string &text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator)) {
        if (!part.empty())
            parts.push_back(part);
    }
    return parts;
}

// Compares from the start of the line only: "play" matches "play B D4", and "play B" matches
// Black's moves alone. An empty list matches nothing.
bool matchesAny(const std::string &command, const std::vector<std::string> &prefixes)
{
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&](const std::string &prefix) { return command.rfind(prefix, 0) == 0; });
}

std::string lower(std::string text)
{
    // The lambda takes unsigned char because std::tolower is undefined for negative values other
    // than EOF, which a plain char can hold.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Numbers as KataGo prints them: six significant digits.
std::string num(double value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

std::string vertex(Point p, int size)
{
    return coordLabel(p, size);
}

// A profile outside the table, such as one starting with "preaz_", gets level 5, the same as
// "rank_3d".
int profileLevel(const std::string &profile)
{
    for (int i = 0; i < 8; ++i) {
        if (profile == profiles[i])
            return i;
    }
    return 5;
}

}  // namespace

// Numeric settings whose default is not 0 are replaced only when their variable has text, since
// atoi of an empty string gives 0 and 0 is a real setting (crash on the first command, for
// instance). The on/off settings look only for text, so even "0" turns them on.
Faults Faults::fromEnvironment()
{
    Faults faults;
    if (!env("QUORVEL_FAKE_KATAGO_CRASH_AFTER").empty())
        faults.crashAfter = std::atoi(env("QUORVEL_FAKE_KATAGO_CRASH_AFTER").c_str());
    faults.crashOn = splitOn(env("QUORVEL_FAKE_KATAGO_CRASH_ON"), ',');
    faults.firstLaunchMarker = env("QUORVEL_FAKE_KATAGO_CRASH_FIRST_LAUNCH_MARKER");
    if (!env("QUORVEL_FAKE_KATAGO_CRASH_CODE").empty())
        faults.crashCode = std::atoi(env("QUORVEL_FAKE_KATAGO_CRASH_CODE").c_str());
    faults.hangOn = splitOn(env("QUORVEL_FAKE_KATAGO_HANG_ON"), ',');
    faults.delayMs = std::atoi(env("QUORVEL_FAKE_KATAGO_DELAY_MS").c_str());
    faults.errorOn = splitOn(env("QUORVEL_FAKE_KATAGO_ERROR_ON"), ',');
    faults.garbleOn = splitOn(env("QUORVEL_FAKE_KATAGO_GARBLE_ON"), ',');
    faults.silentAnalysis = !env("QUORVEL_FAKE_KATAGO_SILENT_ANALYSIS").empty();
    if (!env("QUORVEL_FAKE_KATAGO_ANALYSIS_LINES").empty())
        faults.analysisLines = std::atoi(env("QUORVEL_FAKE_KATAGO_ANALYSIS_LINES").c_str());
    if (!env("QUORVEL_FAKE_KATAGO_CRASH_AFTER_INFO").empty())
        faults.crashAfterInfo = std::atoi(env("QUORVEL_FAKE_KATAGO_CRASH_AFTER_INFO").c_str());
    faults.logPath = env("QUORVEL_FAKE_KATAGO_LOG");
    faults.refuseProfile = !env("QUORVEL_FAKE_KATAGO_REFUSE_PROFILE").empty();
    // Raised to at least 1, because nextInfoLine takes a value that is not positive as a request
    // for its own default.
    if (!env("QUORVEL_FAKE_KATAGO_VISITS_PER_LINE").empty())
        faults.visitsPerLine = std::max(1, std::atoi(env("QUORVEL_FAKE_KATAGO_VISITS_PER_LINE").c_str()));
    faults.noModelsCommand = !env("QUORVEL_FAKE_KATAGO_NO_MODELS_COMMAND").empty();
    faults.crashReason = env("QUORVEL_FAKE_KATAGO_CRASH_REASON");
    faults.exitAfterName = !env("QUORVEL_FAKE_KATAGO_EXIT_AFTER_NAME").empty();
    faults.endlessOn = splitOn(env("QUORVEL_FAKE_KATAGO_ENDLESS_ON"), ',');
    faults.endlessOneLine = env("QUORVEL_FAKE_KATAGO_ENDLESS_FORM") == "line";
    faults.floodErrors = !env("QUORVEL_FAKE_KATAGO_FLOOD_ERRORS").empty();
    faults.stopOn = splitOn(env("QUORVEL_FAKE_KATAGO_STOP_ON"), ',');
    faults.killOn = splitOn(env("QUORVEL_FAKE_KATAGO_KILL_ON"), ',');
    faults.leanTo = env("QUORVEL_FAKE_KATAGO_LEAN");
    // Read without env(), so that a variable set to an empty text still fixes the reply and only
    // an unset one leaves genmove to search.
    if (const char *reply = std::getenv("QUORVEL_FAKE_KATAGO_GENMOVE"))
        faults.genmoveReply = reply;
    return faults;
}

// GTP rows count from the bottom while y counts from the top, hence size - row: "D4" on a 19x19
// board gives x 3, y 15. "pass" is no vertex, as its letters after the "p" are not digits, so
// callers test for it separately.
std::optional<Point> parseVertex(const std::string &text, int size)
{
    if (text.size() < 2)
        return std::nullopt;
    const auto column = columns.find(char(std::toupper(static_cast<unsigned char>(text[0]))));
    // The column table covers 19 columns, so a smaller board needs its own limit: "K5" has index 9
    // and is refused on 9x9.
    if (column == std::string::npos || int(column) >= size)
        return std::nullopt;
    const std::string rest = text.substr(1);
    if (rest.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const int row = std::atoi(rest.c_str());
    if (row < 1 || row > size)
        return std::nullopt;
    return Point{int(column), size - row};
}

std::optional<Stone> parseColor(const std::string &text)
{
    const std::string word = lower(text);
    if (word == "b" || word == "black")
        return Stone::black;
    if (word == "w" || word == "white")
        return Stone::white;
    return std::nullopt;
}

// Settings absent from the configuration keep the defaults given with the members.
GtpSession::GtpSession(const StandinConfig &config, Faults faults, std::uint64_t seed, Output output)
    : faults_(std::move(faults)), seed_(seed), output_(std::move(output))
{
    if (auto value = config.get("reportAnalysisWinratesAs"))
        reportAs_ = *value;
    if (auto value = config.get("maxVisits"))
        maxVisits_ = std::max(1, std::atoi(value->c_str()));
    if (auto value = config.get("humanSLProfile"))
        profile_ = *value;
}

// Relies on commands_ already including the current command: with crashAfter at 3, three commands
// are answered and the fourth crashes.
void GtpSession::crashIfDue(const std::string &command)
{
    // The last alternative covers a marker given without any other crash trigger: the launch then
    // crashes on its very first command.
    const bool due = (faults_.crashAfter >= 0 && commands_ > faults_.crashAfter) || matchesAny(command, faults_.crashOn)
                     || (!faults_.firstLaunchMarker.empty() && faults_.crashAfter < 0 && faults_.crashOn.empty()
                         && faults_.crashAfterInfo < 0 && commands_ == 1);
    if (due)
        crash();
}

// This can return: when the marker file already exists the caller carries on, and the command is
// answered as usual.
void GtpSession::crash()
{
    if (!faults_.firstLaunchMarker.empty()) {
        // Only the first launch crashes; it leaves the marker for the next one.
        if (access(faults_.firstLaunchMarker.c_str(), F_OK) == 0)
            return;
        // The marker is written and closed before the exit, so the next launch finds it.
        std::ofstream(faults_.firstLaunchMarker) << "crashed\n";
    }
    // _exit does not flush stdio buffers, so replies still waiting in stdout would be lost without
    // this.
    std::fflush(stdout);
    if (!faults_.crashReason.empty()) {
        const std::string line = faults_.crashReason + "\n";
        (void)!write(2, line.data(), line.size());
    }
    _exit(faults_.crashCode);
}

void GtpSession::endlessReply()
{
    // Ordinary short lines (or one line) that never end the reply, until the reader goes away.
    std::string chunk = "= ";
    // The block holds at least 64 KiB and no empty line, so a reader waiting for the blank line
    // that ends a GTP reply never meets one. In the one-line form it holds no newline at all.
    while (chunk.size() < 65536)
        chunk += faults_.endlessOneLine ? std::string(64, 'x') : std::string("ordinary engine output line\n");
    for (;;)
        output_(chunk);
}

// The faults are applied in a fixed order: log, crash, stop, hang, endless reply, delay, then the
// command itself, and the kill last. A returned stream means the reply is still open and its lines
// are to be fetched with nextInfoLine; otherwise the whole reply has been written.
std::optional<AnalysisStream> GtpSession::handle(const std::string &rawLine)
{
    std::string line = rawLine;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
        line.pop_back();
    // The file is opened and closed for each line, so a command that crashes or hangs the program
    // is already logged. Blank lines are logged too.
    if (!faults_.logPath.empty())
        std::ofstream(faults_.logPath, std::ios::app) << line << '\n';
    // A blank line gets no reply and does not count as a command.
    const auto first = line.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::nullopt;
    line = line.substr(first);

    // Has to come before crashIfDue, which counts the current command.
    ++commands_;
    crashIfDue(line);
    // The process freezes here and, once continued with SIGCONT, goes on to answer the command.
    if (matchesAny(line, faults_.stopOn))
        raise(SIGSTOP);
    // The loop is needed because pause() returns after a handled signal.
    if (matchesAny(line, faults_.hangOn)) {
        for (;;)
            pause();
    }
    if (matchesAny(line, faults_.endlessOn))
        endlessReply();
    // The wait comes before the command is carried out, so the change to the position is held back
    // along with the reply.
    if (faults_.delayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(faults_.delayMs));

    std::optional<AnalysisStream> stream;
    std::string reply;
    bool error = false;
    // A command chosen to fail is not dispatched, so the position and parameters stay as they
    // were.
    if (matchesAny(line, faults_.errorOn)) {
        error = true;
        reply = "stand-in failure";
    } else {
        // dispatch reads the first word unchecked and counts on the blank-line test above.
        std::istringstream in(line);
        std::vector<std::string> words;
        for (std::string word; in >> word;)
            words.push_back(word);
        reply = dispatch(words, error, stream);
        // The command has taken effect by now and only its answer is spoilt; for an analysis the
        // flag makes nextInfoLine produce the nonsense.
        if (!error && matchesAny(line, faults_.garbleOn)) {
            if (stream)
                stream->garbled = true;
            else
                reply = "@@garbled@@";
        }
    }

    // Killed as the system kills it, after what the command wrote on standard error.
    if (matchesAny(line, faults_.killOn))
        raise(SIGKILL);
    // Only the head of the reply is written. The blank line that ends a GTP reply must wait,
    // because the info lines belong to the same reply.
    if (stream) {
        output_("=\n");
        return stream;
    }
    std::string text = (error ? "? " : "= ") + reply;
    if (!error && reply.empty())
        text = "= ";
    // KataGo ends its refusal of a rank profile with one empty line too many.
    const bool extraBlank = error && faults_.refuseProfile && line.rfind("kata-set-param humanSLProfile", 0) == 0;
    output_(text + (extraBlank ? "\n\n\n" : "\n\n"));
    // As KataGo that dies while it loads its second network, after the first has answered.
    if (faults_.exitAfterName && line == "name")
        crash();
    return std::nullopt;
}

// Returns the bare reply text; handle adds the "=" or "?" and the line ends. A failure sets error
// and returns its message, and only a valid kata-analyze fills stream.
std::string GtpSession::dispatch(const std::vector<std::string> &words, bool &error,
                                 std::optional<AnalysisStream> &stream)
{
    const std::string &command = words[0];
    const auto fail = [&error](const std::string &why) {
        error = true;
        return why;
    };
    if (command == "name")
        return "KataGo";
    if (command == "version")
        return "1.17.2";
    if (command == "protocol_version")
        return "2";
    // Only sets a flag, so the reply to "quit" still goes out before the caller looks at
    // quitRequested().
    if (command == "quit") {
        quit_ = true;
        return "";
    }
    if (command == "boardsize") {
        // A missing or non-numeric size becomes 0 and fails the range test.
        const int size = words.size() > 1 ? std::atoi(words[1].c_str()) : 0;
        if (size < minBoardSize || size > maxBoardSize)
            return fail("unacceptable size");
        // Like KataGo, a new size sets the board up anew and says so on standard error.
        // A human network that is not one warns again, as at start.
        if (size != size_) {
            // size_ starts at 19, so an opening "boardsize 19" prints nothing, while "boardsize 9"
            // does. The reset below happens in both cases.
            std::string log;
            if (faults_.refuseProfile && !humanModel_.empty())
                log = "WARNING: Human model was not trained from SGF metadata to vary by rank! Did you pass the wrong "
                      "model for -human-model?\n\n";
            log += "Initializing board with boardXSize " + std::to_string(size) + " boardYSize " + std::to_string(size)
                   + "\n";
            (void)!write(2, log.data(), log.size());
        }
        size_ = size;
        board_ = GoBoard(size);
        history_.clear();
        return "";
    }
    if (command == "komi") {
        char *end = nullptr;
        const double komi = words.size() > 1 ? std::strtod(words[1].c_str(), &end) : 0;
        // The word count is tested first because end is still null without an argument. strtod
        // also accepts "nan" and "inf", which isfinite turns away.
        if (words.size() < 2 || *end != '\0' || !std::isfinite(komi))
            return fail("syntax error");
        komi_ = komi;
        return "";
    }
    if (command == "clear_board") {
        board_ = GoBoard(size_);
        history_.clear();
        return "";
    }
    if (command == "set_position")
        return setPosition(words, error);
    if (command == "play") {
        const auto color = words.size() > 2 ? parseColor(words[1]) : std::nullopt;
        if (!color)
            return fail("syntax error");
        // The copy has to be taken before the move, since undo restores this whole board rather
        // than reversing captures. Colours are not required to alternate here.
        GoBoard before = board_;
        if (lower(words[2]) == "pass") {
            // A pass lifts the ko ban; rewriting any cell with its own content clears it.
            board_.setStone(0, 0, board_.stoneAt(0, 0));
            history_.push_back({before, *color, true});
            return "";
        }
        const auto point = parseVertex(words[2], size_);
        if (!point || !board_.play(point->x, point->y, *color).ok)
            return fail("illegal move");
        history_.push_back({before, *color, false});
        return "";
    }
    if (command == "undo") {
        if (history_.empty())
            return fail("cannot undo");
        board_ = history_.back().before;
        history_.pop_back();
        return "";
    }
    if (command == "genmove") {
        const auto color = words.size() > 1 ? parseColor(words[1]) : std::nullopt;
        if (!color)
            return fail("syntax error");
        return genmove(*color, error);
    }
    if (command == "final_score")
        return finalScore();
    if (command == "kata-raw-nn")
        return rawNn();
    // With the command switched off, control falls through to "unknown command" at the end.
    if (command == "kata-get-models" && !faults_.noModelsCommand)
        return models();
    if (command == "kata-set-param") {
        if (words.size() < 3)
            return fail("Expected two arguments for kata-set-param");
        if (words[1] == "maxVisits") {
            const int visits = std::atoi(words[2].c_str());
            if (visits < 1)
                return fail("Invalid value for maxVisits");
            maxVisits_ = visits;
            return "";
        }
        if (words[1] == "humanSLProfile") {
            // Comes before the check of the value, so even a valid profile is refused and profile_
            // keeps its old value.
            if (faults_.refuseProfile)
                return fail("Could not set params: WARNING: humanSLProfile is specified as config param "
                            "but model(s) don't use it: models/normal.bin.gz and models/human.bin.gz");
            if (words[2].rfind("rank_", 0) != 0 && words[2].rfind("preaz_", 0) != 0)
                return fail("Invalid humanSLProfile " + words[2]);
            profile_ = words[2];
            return "";
        }
        return fail("Unknown or invalid parameter " + words[1]);
    }
    // The colour is optional; without it the side that did not make the last move is analysed.
    if (command == "kata-analyze") {
        AnalysisStream request;
        std::size_t at = 1;
        Stone toMove = sideToMove();
        if (at < words.size() && parseColor(words[at])) {
            toMove = *parseColor(words[at]);
            ++at;
        }
        // A named option takes the following word as its value, and the extra ++at steps over that
        // word. A missing value is read as empty text.
        for (; at < words.size(); ++at) {
            const std::string &key = words[at];
            const std::string value = at + 1 < words.size() ? words[at + 1] : "";
            if (key == "interval") {
                // The argument is in hundredths of a second: "interval 50" gives 500 ms, and 0 is
                // raised to 1, giving 10 ms.
                request.intervalMs = std::max(1, std::atoi(value.c_str())) * 10;
                ++at;
            } else if (key == "maxmoves") {
                request.maxMoves = std::max(1, std::atoi(value.c_str()));
                ++at;
            } else if (key == "ownership" || key == "movesOwnership" || key == "rootInfo") {
                (key == "ownership"        ? request.ownership
                 : key == "movesOwnership" ? request.movesOwnership
                                           : request.rootInfo) = value == "true";
                ++at;
            } else if (std::all_of(key.begin(), key.end(), ::isdigit)) {
                // A bare number is the interval itself, so no further word is skipped:
                // "kata-analyze B 25" reports every 250 ms.
                request.intervalMs = std::max(1, std::atoi(key.c_str())) * 10;
            } else {
                return fail("Invalid kata-analyze argument " + key);
            }
        }
        // Like KataGo, a search of a symmetric position searches one move of each symmetric set
        // and lists the others as its copies. A handful of candidates is enough for a stand-in.
        request.symmetries = boardSymmetries(board_);
        // "maxmoves 3" searches 3 candidates; "maxmoves 50" or no limit searches 10.
        const int candidates = request.maxMoves > 0 ? std::min(request.maxMoves, 10) : 10;
        request.search =
            std::make_unique<PlayoutSearch>(board_, toMove, komi_, std::size_t(candidates), seed_, request.symmetries);
        request.silent = faults_.silentAnalysis;
        request.linesLeft = faults_.analysisLines;
        // Set only once all arguments have been accepted, so a bad one leaves stream empty and
        // handle writes an ordinary error reply.
        stream = std::move(request);
        return "";
    }
    return fail("unknown command");
}

// Takes the command word plus pairs, so a valid word count is odd. The command without any pair
// gives an empty board.
std::string GtpSession::setPosition(const std::vector<std::string> &words, bool &error)
{
    if (words.size() % 2 == 0) {
        error = true;
        return "Expected a space-separated sequence of <COLOR> <VERTEX> pairs but got an odd count";
    }
    // The position is built on a separate board, so an invalid or doubled stone leaves the current
    // board and history untouched.
    GoBoard board(size_);
    for (std::size_t i = 1; i + 1 < words.size(); i += 2) {
        const auto color = parseColor(words[i]);
        const auto point = parseVertex(words[i + 1], size_);
        if (!color || !point || board.stoneAt(point->x, point->y) != Stone::empty) {
            error = true;
            return "Invalid stone " + words[i] + " " + words[i + 1];
        }
        board.setStone(point->x, point->y, *color);
    }
    board_ = board;
    // With no history left, undo is refused and Black counts as the side to move.
    history_.clear();
    return "";
}

// Follows the colour of the last move played, not the number of moves, so it holds even when one
// colour moved twice in a row.
Stone GtpSession::sideToMove() const
{
    return history_.empty() ? Stone::black : opponent(history_.back().color);
}

// The search figures are from Black's side and are multiplied by this. By default, with White to
// move, a black lead of 3.5 is reported as -3.5. Any setting other than the exact "BLACK" or
// "WHITE" means the side to move.
double GtpSession::reportSign(Stone toMove) const
{
    if (reportAs_ == "BLACK")
        return 1.0;
    if (reportAs_ == "WHITE")
        return -1.0;
    return toMove == Stone::black ? 1.0 : -1.0;
}

// Besides naming a move, this plays it on the board and records it for undo, as GTP expects. A
// reply fixed by the environment comes first, then a pass in answer to a pass, then the search.
std::string GtpSession::genmove(Stone color, bool &error)
{
    // The fixed text is returned whatever it is. A legal vertex or a pass also updates the game;
    // an illegal move leaves the board and history alone.
    if (faults_.genmoveReply) {
        const std::string reply = *faults_.genmoveReply;
        if (const auto point = parseVertex(reply, size_)) {
            GoBoard before = board_;
            if (board_.play(point->x, point->y, color).ok)
                history_.push_back({before, color, false});
        } else if (lower(reply) == "pass") {
            history_.push_back({board_, color, true});
        }
        return reply;
    }
    const int level = profileLevel(profile_);
    // Mixing in the number of moves gives successive moves different seeds, while the same session
    // seed and move count give the same one again.
    const std::uint64_t seed = seed_ ^ std::uint64_t(history_.size() * 7919);
    // Answer a pass with a pass once the board is mostly settled, so games come to an end.
    const bool opponentPassed = !history_.empty() && history_.back().pass;
    // Stones must cover at least half the points: 181 on 19x19 or 41 on 9x9. The pass is recorded
    // before it is returned.
    if (opponentPassed && board_.stoneCount() * 2 >= size_ * size_)
        return (history_.push_back({board_, color, true}), "pass");

    // Stronger profiles look at more candidates with more playouts and pick the best; weaker
    // ones choose among the first few.
    const std::size_t candidates = std::size_t(4 + level);
    PlayoutSearch search(board_, color, komi_, candidates, seed);
    // "rank_10k" (level 0) gets 4 candidates and 4 playouts, "rank_3d" (level 5) 9 and 54,
    // "rank_5d" (level 7) 11 and 88.
    search.run(int(candidates) * (1 + level));
    const auto ranked = search.ranked();
    if (ranked.empty()) {
        history_.push_back({board_, color, true});
        return "pass";
    }
    Rng rng(seed);
    // Level 0 chooses among the first 4 moves, level 3 among 3, level 5 among 2, and levels 6 and
    // 7 take the best. The list is not empty here, so the modulo below never divides by zero.
    const std::size_t choices = std::min<std::size_t>(ranked.size(), std::size_t((7 - level) / 2 + 1));
    const Point move = ranked[std::size_t(rng() % choices)]->move;
    GoBoard before = board_;
    if (!board_.play(move.x, move.y, color).ok) {
        error = true;
        return "internal error";
    }
    history_.push_back({before, color, false});
    return vertex(move, size_);
}

// Counts area from the average ownership of a 16-playout search, without changing the game.
std::string GtpSession::finalScore()
{
    PlayoutSearch search(board_, sideToMove(), komi_, 4, seed_);
    search.run(16);
    const std::vector<double> ownership = search.rootOwnership();
    double black = 0;
    double white = 0;
    for (int i = 0; i < size_ * size_; ++i) {
        // Without playouts (no legal move) the board counts as it stands.
        const double owner = search.visits()                                  ? ownership[std::size_t(i)]
                             : board_.cells()[std::size_t(i)] == Stone::black ? 1.0
                             : board_.cells()[std::size_t(i)] == Stone::white ? -1.0
                                                                              : 0.0;
        // Points between -0.33 and 0.33 count for neither side.
        if (owner > 0.33)
            ++black;
        else if (owner < -0.33)
            ++white;
    }
    // With 184 black points, 177 white ones and komi 7.5 the lead is -0.5, giving "W+0.5".
    const double lead = black - white - komi_;
    if (lead == 0)
        return "0";
    return std::string(lead > 0 ? "B+" : "W+") + num(std::fabs(lead));
}

// Call it before the first command: besides the list of models, the human name decides whether
// boardsize can repeat its warning.
void GtpSession::setModels(std::string model, std::string humanModel)
{
    model_ = std::move(model);
    humanModel_ = std::move(humanModel);
}

std::string GtpSession::models() const
{
    // One JSON object per network, on one line, as KataGo answers; a "human" network that refuses
    // the rank profile is not a human-imitation one.
    const auto entry = [](const std::string &path, bool human) {
        return "{\"name\":\"" + path
               + "\",\"internalName\":\"quorvel-standin-placeholder\","
                 "\"maxBatchSize\":8,\"usesHumanSLProfile\":"
               + (human ? "true" : "false") + ",\"version\":15,\"usingFP16\":\"false\"}";
    };
    std::string list = "[" + entry(model_, false);
    if (!humanModel_.empty())
        list += "," + entry(humanModel_, !faults_.refuseProfile);
    return list + "]";
}

// Fills KataGo's raw network layout from an 8-playout search. The figures are White's, so a black
// win rate of 0.6 is printed as whiteWin 0.4, and leads and ownership change sign.
std::string GtpSession::rawNn()
{
    PlayoutSearch search(board_, sideToMove(), komi_, 4, seed_);
    search.run(8);
    // Even values stand when there is no legal move to rank.
    double blackWin = 0.5;
    double blackLead = 0;
    if (const auto ranked = search.ranked(); !ranked.empty()) {
        blackWin = ranked[0]->blackWinrate();
        blackLead = ranked[0]->blackLead();
    }
    const std::vector<double> ownership = search.rootOwnership();
    std::ostringstream out;
    char buffer[64];
    out << "symmetry 0\n";
    std::snprintf(buffer, sizeof buffer, "whiteWin %.6f\nwhiteLoss %.6f\nnoResult 0.000000\n", 1 - blackWin, blackWin);
    out << buffer;
    std::snprintf(buffer, sizeof buffer, "whiteLead %.3f\nwhiteScoreSelfplay %.3f\n", -blackLead, -blackLead);
    out << buffer << "whiteScoreSelfplaySq 0.000\nvarTimeLeft -1.000\n"
        << "shorttermWinlossError -1.000\nshorttermScoreError -1.000\npolicy\n";
    // The policy is uniform rather than taken from the search: each empty point on 19x19 shows
    // 0.002770.
    const double flat = 1.0 / (size_ * size_);
    for (int y = 0; y < size_; ++y) {
        for (int x = 0; x < size_; ++x) {
            if (board_.stoneAt(x, y) != Stone::empty)
                out << (x ? " " : "") << "    NAN";
            else {
                std::snprintf(buffer, sizeof buffer, "%s%8.6f", x ? " " : "", flat);
                out << buffer;
            }
        }
        out << "\n";
    }
    out << "policyPass 0.000002 \nwhiteOwnership\n";
    for (int y = 0; y < size_; ++y) {
        for (int x = 0; x < size_; ++x) {
            // Subtracting from 0.0 instead of negating keeps a zero from being printed as
            // "-0.0000000".
            std::snprintf(buffer, sizeof buffer, "%s%10.7f", x ? " " : "", 0.0 - ownership[std::size_t(x + y * size_)]);
            out << buffer;
        }
        // The last row gets no newline, since handle adds the two that end the reply.
        if (y + 1 < size_)
            out << "\n";
    }
    return out.str();
}

// Each call runs some more playouts on the same search, so visits grow from line to line, and then
// formats the whole ranking as one line.
std::optional<std::string> GtpSession::nextInfoLine(AnalysisStream &stream)
{
    if (stream.ended || stream.silent)
        return std::nullopt;
    // With linesLeft at 3, three calls give lines and the fourth ends the stream. A negative value
    // is never counted down, so it never gets here. The ended flag keeps the closing blank line
    // from being written twice.
    if (stream.linesLeft == 0) {
        // The search ends early: its empty line comes before the next command.
        stream.ended = true;
        output_("\n");
        return std::nullopt;
    }
    if (stream.linesLeft > 0)
        --stream.linesLeft;
    // Counted over the whole session, not per stream: with crashAfterInfo at 2, two lines go out
    // and the third call crashes.
    if (faults_.crashAfterInfo >= 0 && infoLines_++ >= faults_.crashAfterInfo)
        crash();
    if (stream.garbled)
        return std::string("info move @@ visits x winrate ?? order pv @@");

    // Like KataGo, the search of kata-analyze runs on past maxVisits until the next command.
    PlayoutSearch &search = *stream.search;
    // By default 10 candidates mean 20 more playouts per line; the lower bound of 1 covers a
    // search without candidates.
    search.run(faults_.visitsPerLine > 0 ? faults_.visitsPerLine : 2 * std::max(1, search.candidates()));
    const Stone toMove = search.toMove();
    const double sign = reportSign(toMove);
    // A win rate is a probability, so the other side's value is its complement, not its negative:
    // 0.6 becomes 0.4.
    const auto winrate = [sign](double black) { return sign > 0 ? black : 1 - black; };

    std::ostringstream line;
    const auto ranked = search.ranked();
    // Numbers the printed entries, symmetric copies included, so it serves both as the "order"
    // field and as the count checked against maxMoves.
    int order = 0;
    double rootWin = 0.5;
    double rootLead = 0;
    const auto full = [&] { return stream.maxMoves > 0 && order >= stream.maxMoves; };
    for (const CandidateStats *stats : ranked) {
        // Unvisited moves have no average to report, and the ownership below divides by the
        // visits.
        if (stats->visits == 0 || full())
            continue;
        // The best-ranked move supplies the win rate and lead that rootInfo reports for the
        // position.
        if (order == 0) {
            rootWin = stats->blackWinrate();
            rootLead = stats->blackLead();
        }
        const double w = winrate(stats->blackWinrate());
        const double lead = sign * stats->blackLead();
        // The move, then each of its symmetric images once, as KataGo lists them: the same
        // figures, "isSymmetryOf" the move searched, the line turned with the board.
        std::vector<Point> listed;
        // Symmetry 0 leaves the move as it is and comes first, so the searched move is listed
        // before the copies that refer to it.
        for (int symmetry : stream.symmetries) {
            const Point move = symmetricPoint(stats->move, size_, symmetry);
            // Different symmetries can give the same point: with all eight in force, a 4-4 point
            // has four distinct images and the centre only itself.
            if (full() || std::find(listed.begin(), listed.end(), move) != listed.end())
                continue;
            listed.push_back(move);
            // The secondary figures follow from the win rate: 0.6 gives utility 0.2, lcb 0.59 and
            // utilityLcb 0.18. The prior depends on the order alone: 0.5, then 0.333333, then
            // 0.25.
            line << (order ? " " : "") << "info move " << vertex(move, size_) << " visits " << stats->visits
                 << " edgeVisits " << stats->visits << " utility " << num(2 * w - 1) << " winrate " << num(w)
                 << " scoreMean " << num(lead) << " scoreStdev 30.5"
                 << " scoreLead " << num(lead) << " scoreSelfplay " << num(lead) << " prior " << num(1.0 / (order + 2))
                 << " lcb " << num(w - 0.01) << " utilityLcb " << num(2 * w - 1.02) << " weight " << stats->visits;
            if (symmetry != 0)
                line << " isSymmetryOf " << vertex(stats->move, size_);
            line << " order " << order << " pv";
            for (const Point &p : stats->pv)
                line << ' ' << vertex(symmetricPoint(p, size_, symmetry), size_);
            if (stream.movesOwnership) {
                std::vector<double> turned(stats->ownershipSum.size());
                for (int y = 0; y < size_; ++y) {
                    for (int x = 0; x < size_; ++x) {
                        // The value of each point moves to that point's image, so the ownership
                        // map matches the turned move and variation.
                        const Point to = symmetricPoint({x, y}, size_, symmetry);
                        turned[std::size_t(to.x + to.y * size_)] = stats->ownershipSum[std::size_t(x + y * size_)];
                    }
                }
                line << " movesOwnership";
                // The search keeps sums over playouts; dividing by the visits gives the average,
                // and sign sets the viewpoint.
                for (double value : turned)
                    line << ' ' << num(sign * value / stats->visits);
            }
            ++order;
        }
    }
    if (stream.rootInfo) {
        const double w = winrate(rootWin);
        line << " rootInfo visits " << search.visits() << " utility " << num(2 * w - 1) << " winrate " << num(w)
             << " scoreMean " << num(sign * rootLead) << " scoreStdev 30.5 scoreLead " << num(sign * rootLead)
             << " scoreSelfplay " << num(sign * rootLead) << " weight " << search.visits()
             << " rawStWrError -1 rawStScoreError -1 rawVarTimeLeft -1";
    }
    if (stream.ownership) {
        std::vector<double> ownership = search.rootOwnership();
        // No vertex, no lean. Otherwise the empty points within 3 lines of it, a 7x7 square cut
        // off at the board edge, are set to 0.9 for Black. This comes before the sign is applied,
        // so a report from White's side shows -0.9.
        if (const std::optional<Point> lean = parseVertex(faults_.leanTo, size_)) {
            for (int y = 0; y < size_; ++y)
                for (int x = 0; x < size_; ++x)
                    if (std::abs(x - lean->x) <= 3 && std::abs(y - lean->y) <= 3
                        && board_.stoneAt(x, y) == Stone::empty)
                        ownership[std::size_t(x + y * size_)] = 0.9;
        }
        line << " ownership";
        for (double value : ownership)
            line << ' ' << num(sign * value);
    }
    // The stream is not marked as ended here, so a caller must not take a missing line for the end
    // of the analysis.
    if (order == 0)
        return std::nullopt;  // no legal move: KataGo prints nothing either
    return line.str();
}
