// Every real record of other programs in the shared fixtures becomes a game whose moves are the
// record's main line (less the moves the board refuses), and export then import gives it back.

#include "controller_fixture.h"

#include <QDir>
#include <QFile>

#include <iostream>

namespace {

// The record's main line as the board takes it, computed without the controller.
std::vector<std::pair<Stone, std::optional<Point>>> acceptedMoves(const SgfGame &record)
{
    GoBoard board(record.size);
    for (const PlacedStone &s : record.setup)
        board.setStone(s.point.x, s.point.y, s.stone);
    board.removeDeadStones();
    std::vector<std::pair<Stone, std::optional<Point>>> out;
    for (const SgfMove &m : record.moves) {
        if (!m.point) {
            board.clearKoPoint();
            out.push_back({m.color, std::nullopt});
        } else if (board.play(m.point->x, m.point->y, m.color).ok) {
            out.push_back({m.color, m.point});
        }
    }
    return out;
}

std::vector<std::pair<Stone, std::optional<Point>>> movesOf(const GoGame &game)
{
    std::vector<std::pair<Stone, std::optional<Point>>> out;
    for (const Move &m : game.moves())
        out.push_back({m.color, m.point});
    return out;
}

}  // namespace

using RealRecords = ControllerTest;

TEST_F(RealRecords, EveryRecordImportsAndRoundTrips)
{
    const QDir dir(QStringLiteral(QUORVEL_SGF_REAL_FIXTURES));
    const QStringList files = dir.entryList({QStringLiteral("*.sgf")}, QDir::Files, QDir::Name);
    if (files.isEmpty())
        GTEST_SKIP() << "no real records at " << QUORVEL_SGF_REAL_FIXTURES;
    run(c->setMode(GameMode::freePlay));
    int withRefusedMoves = 0;
    for (const QString &name : files) {
        SCOPED_TRACE(name.toStdString());
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const std::string text = decodeSgfBytes(file.readAll().toStdString());
        const SgfGame record = parseSgf(text);
        run(c->importSgf(QString::fromStdString(text)));
        const auto expected = acceptedMoves(record);
        ASSERT_EQ(movesOf(*c->game()), expected);
        if (expected.size() != record.moves.size())
            ++withRefusedMoves;
        EXPECT_EQ(c->isOver(), record.result.has_value() || c->game()->consecutivePasses() >= 2);

        const auto game = c->game();
        run(c->importSgf(c->exportSgf()));
        ASSERT_EQ(movesOf(*c->game()), movesOf(*game));
        EXPECT_EQ(c->game()->setup(), game->setup());
        EXPECT_EQ(c->game()->board(), game->board());
        EXPECT_EQ(c->komi(), game->komi());
        if (record.result) {
            EXPECT_EQ(c->recordResult(), QString::fromStdString(*record.result));  // the record's own result
        }
    }
    std::cout << files.size() << " records, " << withRefusedMoves << " with moves the board refuses\n";
}
