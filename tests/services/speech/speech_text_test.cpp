/*
 * Checks the pure parts of speech synthesis with tables of inputs and expected results: cutting a
 * text into pieces, naming the file that caches a piece, and reading the service's reply. No host,
 * network or disk is involved. Each table row carries a label that is printed when it fails, so a
 * broken rule can be found without counting rows.
 */
#include "services/speech/speech_synthesis_reply.h"
#include "services/speech/speech_text.h"

#include <gtest/gtest.h>

using speech_text::splitForSpeech;

TEST(SpeechText, SplitsAtMarksOnceAPieceIsLongEnough)
{
    struct Case {
        const char *what;
        QString text;
        QStringList pieces;
    };
    // The rows pin the length rule from both sides: a run of 7 units up to a mark is not cut, one
    // of 10 is. A 2-unit tail joins the piece before it, while tails of 8 and 11 stand alone. In
    // the last row the blank run is 11 units long before trimming, enough to be cut, yet it trims
    // to nothing and must not become an empty piece.
    const Case cases[] = {
        {"blank text", "  \n\t ", {}},
        {"no mark", "白棋占据右上角", {"白棋占据右上角"}},
        // 17 units, marks at 3 and 15: the first finds 3 units, the second cuts, the tail joins.
        {"short head and tail join", "好棋。白棋在右边占了大便宜了！对的", {"好棋。白棋在右边占了大便宜了！对的"}},
        // 23 units, marks at 5, 12 and 19: only the one at 12 cuts; the 11-unit tail stands alone.
        {"only long pieces cut",
         "黑棋这手。白棋在右上厚！下一步要注意！右下角吧",
         {"黑棋这手。白棋在右上厚！", "下一步要注意！右下角吧"}},
        {"ascii marks and line feed",
         "Black is ahead!White must attack now?\nThat is it;ok",
         {"Black is ahead!", "White must attack now?", "That is it;ok"}},
        {"each piece trimmed",
         "  第一句话说得够长了。   第二句话也够长了；  ",
         {"第一句话说得够长了。", "第二句话也够长了；"}},
        {"a comma never cuts", "黑棋先手，白棋后手，黑棋占优，白棋追赶", {"黑棋先手，白棋后手，黑棋占优，白棋追赶"}},
        {"a blank run ending in a line feed is no piece",
         "第一句话说得够长了。\n         \n最后一句也够长了",
         {"第一句话说得够长了。", "最后一句也够长了"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(splitForSpeech(c.text), c.pieces) << c.what;
}

// Only the low 30 bits of the hash are kept: 0xCA2E9442 masked with 0x3FFFFFFF leaves 0x0A2E9442.
// The file name holds that number in decimal.
TEST(SpeechText, SynthesisFilesAreNamedByTheOneAtATimeHashOfVoiceAndText)
{
    // The full 32-bit one-at-a-time hash of "a" is 0xCA2E9442.
    EXPECT_EQ(speech_text::oneAtATimeHash("a"), 0xCA2E9442u & 0x3FFFFFFFu);
    EXPECT_EQ(speech_text::oneAtATimeHash(""), 1u);  // low 30 bits of 0
    const QString key = speech_text::cacheKey("zh_female_vv_uranus_bigtts", "你好");
    EXPECT_EQ(key, "zh_female_vv_uranus_bigtts::你好");
    EXPECT_EQ(speech_text::fileNameFor(key), "tts_" + QString::number(speech_text::oneAtATimeHash(key)) + ".mp3");
    // The voice is part of the key, so the same sentence in two voices gets two files and a change
    // of voice cannot replay the old one.
    EXPECT_NE(speech_text::fileNameFor(key),
              speech_text::fileNameFor(speech_text::cacheKey("zh_male_m191_uranus_bigtts", "你好")));
}

TEST(SpeechText, SynthesisRepliesAndTheirErrors)
{
    using Kind = SynthesisReply::Kind;
    struct Case {
        const char *what;
        int http;
        QString body;
        Kind kind;
        QString message;  // the failure's text, or the decoded audio
    };
    // The rows also fix the order of the checks. HTTP 401 and 500 are decided before the body is
    // parsed, since their bodies here are not JSON. Success needs the number 200 in status or the
    // text "20000" in code; the same values in the other type fail. A failure takes its text from
    // data.message, then message, then a fixed sentence.
    const Case cases[] = {
        {"status 200", 200, R"({"status":200,"data":{"audio":"SUQz"}})", Kind::audio, "ID3"},
        {"code 20000", 200, R"({"code":"20000","data":{"audio":"SUQz"}})", Kind::audio, "ID3"},
        {"numeric code 20000 does not count", 200, R"({"code":20000,"message":"坏了","data":{"audio":"SUQz"}})",
         Kind::failure, "坏了"},
        {"text status 200 does not count", 200, R"({"status":"200","data":{"audio":"SUQz"}})", Kind::failure,
         "语音合成失败，请稍后再试"},
        {"http 401", 401, "whatever", Kind::loginRequired, ""},
        {"envelope 401", 200, R"({"status":401,"message":"未登录"})", Kind::loginRequired, ""},
        {"http 500 with its body", 500, "boom", Kind::failure, "语音服务 HTTP 500：boom"},
        {"data message first", 200, R"({"status":500,"message":"外层","data":{"message":"内层"}})", Kind::failure,
         "内层"},
        {"top message", 200, R"({"status":500,"message":"额度已用完","data":null})", Kind::failure, "额度已用完"},
        {"no message at all", 200, R"({"status":500})", Kind::failure, "语音合成失败，请稍后再试"},
        {"missing audio", 200, R"({"status":200,"data":{}})", Kind::failure, "语音服务返回空音频"},
        {"empty audio", 200, R"({"status":200,"data":{"audio":""}})", Kind::failure, "语音服务返回空音频"},
        {"no data", 200, R"({"status":200})", Kind::failure, "语音服务返回空音频"},
        {"not base64", 200, R"({"status":200,"data":{"audio":"音频"}})", Kind::failure, "语音服务返回的音频无法解码"},
        {"not json", 200, "<html>", Kind::failure, "语音服务返回的内容无法识别"},
        {"json but no object", 200, "[1]", Kind::failure, "语音服务返回的内容无法识别"},
    };
    for (const Case &c : cases) {
        const SynthesisReply reply = readSynthesisReply(c.http, c.body);
        EXPECT_EQ(reply.kind, c.kind) << c.what;
        // The message column is compared with the audio or with the reply's message, depending on
        // the expected kind. Latin-1 maps each byte to one character, so no audio byte is lost in
        // the comparison. For loginRequired the message must be empty, even when the envelope
        // brought one.
        if (c.kind == Kind::audio)
            EXPECT_EQ(QString::fromLatin1(reply.audio), c.message) << c.what;
        else
            EXPECT_EQ(reply.message, c.message) << c.what;
    }
}
