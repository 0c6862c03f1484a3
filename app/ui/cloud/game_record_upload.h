#pragma once
// What the game screen sends to the cloud records: the record of the current game (finished, or
// unfinished before it is replaced) and the summary of its review, built from the controller.

#include "services/records/cloud_records.h"

#include <optional>

class GameController;

namespace record_upload {

// Whether the human won: none outside vsAI; else whether the human is the winner that the result
// sentence names (game_texts::winner), so that the cloud's win or loss agrees with the screen.
std::optional<bool> humanWon(const GameController &c);

// Whether the game qualifies: a game without moves never; a finished one always; an unfinished
// one only when it is not a loaded record, has at least 12 moves and was not uploaded yet.
bool shouldUpload(const GameController &c, bool finished, bool alreadyUploaded);

// The game's record; `id` is the record an earlier upload of this game answered. It carries the
// game's record key, made here for a game that has none yet.
GameRecordUpload gameRecord(GameController &c, bool finished, std::optional<qint64> id);

// The review summary of the focus colour (the loaded record's review focus, else the human's in
// vsAI); none without an id, a focus colour or an analysed move of that colour.
std::optional<GameRecordUpload> reviewSummary(const GameController &c, std::optional<qint64> id);

}  // namespace record_upload
