#pragma once
// Reading the backend's answer to a synthesis request: the HTTP status, then the envelope
// ({"status", "code", "message", "data": {"audio": base64}}). Pure, so every answer shape can be
// checked in a table.

#include <QByteArray>
#include <QString>

struct SynthesisReply {
    enum class Kind { audio, loginRequired, failure };
    Kind kind = Kind::failure;
    QByteArray audio;  // the decoded bytes, for `audio`
    QString message;   // the text to raise, for `failure`
};

// `body` is the response body already decoded as UTF-8.
SynthesisReply readSynthesisReply(int httpStatus, const QString &body);
