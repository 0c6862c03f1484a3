#pragma once
// Reading and writing the game files the player opens and saves. Failures throw
// std::runtime_error with a Chinese text that follows "打开失败：" or "保存失败：".

#include "controller/game_texts.h"
#include "core/sgf.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace sgf_files {

// Larger than any real game record; such a file is refused before it is read.
inline constexpr qint64 kMaxGameFileBytes = 8 * 1024 * 1024;

// Whether the text holds a game tree: a "(" followed (after white space) by ";".
bool holdsGameTree(const QString &text);

// The file's text, decoded as UTF-8 with malformed sequences replaced. Throws when the file
// cannot be read, is too large, or holds no game tree.
QString readGameFile(const QString &path);

// A game file as read: its record, and the moves the board will refuse when it is replayed.
struct GameFile {
    SgfGame record;
    game_texts::RefusedMoves refused;
};

// The file read, decoded, parsed and checked on a worker thread (a large file keeps the event
// loop running); fails as readGameFile does.
QCoro::Task<GameFile> readGameRecord(QString path);

// Writes the text whole in UTF-8, flushed to disk; an existing file is replaced only once the new
// one is complete. A failure leaves no temporary beside it; a kill in the instant between naming
// the finished draft and renaming it can leave "name.tmp.XXXXXX", which the next save of that file
// takes away (only regular files of exactly that form). Throws on any failure.
void writeGameFile(const QString &path, const QString &text);

}  // namespace sgf_files
