// libFuzzer target for the SGF reader and the byte decoder; built and run by tools/fuzz.sh.
// Beyond not crashing, it checks what callers rely on: the decoder's output is valid UTF-8,
// every point read lies on the board, komi is clean, and a game built from a record writes
// back to text that reads as the same moves.

#include "core/core_error.h"
#include "core/go_game.h"
#include "core/sgf.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

void checkRecord(const SgfGame &g)
{
    require(std::isfinite(g.komi) && std::fabs(g.komi) <= 150 && std::round(g.komi * 2) == g.komi * 2);
    const auto onBoard = [&](Point p) {
        return p.x >= 0 && p.y >= 0 && p.x < 19 && p.y < 19 && p.x < g.size && p.y < g.size;
    };
    for (const SgfMove &m : g.moves) {
        require(m.color == Stone::black || m.color == Stone::white);
        if (m.point)
            require(onBoard(*m.point));
    }
    for (const PlacedStone &s : g.setup)
        require(onBoard(s.point));
    if (g.result)
        require(!g.result->empty());
}

// Builds the game as the controller does when it opens a record, then writes and rereads it.
void checkRoundTrip(const SgfGame &g)
{
    if (g.size < minBoardSize || g.size > maxBoardSize) {
        try {
            GoGame refused(g.size, g.komi);
            std::abort();
        } catch (const CoreError &) {
            return;
        }
    }
    GoGame game(g.size, g.komi);
    for (const PlacedStone &s : g.setup)
        game.setupStone(s.point.x, s.point.y, s.stone);
    if (!g.setup.empty())
        game.commitSetup(g.moves.empty() ? Stone::black : g.moves.front().color);
    for (const SgfMove &m : g.moves) {
        if (m.point) {
            game.playMove(m.point->x, m.point->y, m.color);
        } else {
            game.pass(m.color);
        }
    }
    const SgfGame back = parseSgf(toSgf("b", game.moves(), game.setup(), game.size(), "w", game.komi(), g.result));
    // normalizeKomi reads 100 and above as hundredths, so a komi clamped to 150 comes back as 1.5.
    require(back.size == game.size() && back.komi == normalizeKomi(game.komi()) && back.result == g.result);
    require(back.moves.size() == game.moves().size());
    for (std::size_t i = 0; i < back.moves.size(); ++i) {
        require(back.moves[i].color == game.moves()[i].color && back.moves[i].point == game.moves()[i].point);
    }
    require(back.setup.size() == game.setup().size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    const std::string text = decodeSgfBytes(bytes);
    require(decodeSgfBytes(text) == text);  // already valid UTF-8: unchanged
    const SgfGame g = parseSgf(text);
    checkRecord(g);
    checkRoundTrip(g);
    checkRecord(parseSgf(bytes));  // the reader never assumes valid UTF-8 either
    return 0;
}
