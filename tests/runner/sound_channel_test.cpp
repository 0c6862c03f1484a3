/*
 * Checks the replies and playback rules of SoundChannel with fake back ends, so no audio device is
 * needed and every end of speech comes when a test asks for it. A test sends a call through a
 * MethodChannel on the shared messenger, lets the event loop deliver it, then looks at the reply
 * and at what the fakes recorded. The fakes keep a record of each sound after its release, which
 * is how the tests can tell a replaced clip from one still playing. Spoken text ends only through
 * an explicit end() on the fake or by being cut.
 */
#include "sound_channel.h"

#include "fake_backends.h"
#include "started.h"
#include "toolkit/host_channels.h"

#include <QCborMap>
#include <QPointer>
#include <gtest/gtest.h>

using testsupport::PendingCall;
using testsupport::settle;
using testsupport::startCall;

namespace {

// Builds the argument map of a call. Values keep their CBOR type, so a test can pass a number
// where the channel expects text.
QCborValue args(std::initializer_list<std::pair<QString, QCborValue>> entries)
{
    QCborMap map;
    for (const auto &[key, value] : entries)
        map.insert(key, value);
    return map;
}

class SoundChannelTest : public ::testing::Test {
protected:
    SoundChannelTest()
    {
        auto audioBackend = std::make_unique<fakes::FakeAudioBackend>();
        auto speechBackend = std::make_unique<fakes::FakeSpeechBackend>();
        // The plain pointers are taken before ownership moves into the channel; they are for
        // looking only and must not be used once the channel is deleted.
        audio = audioBackend.get();
        speech = speechBackend.get();
        // Only these two names open as speech, with these durations in seconds; another name, such
        // as "missing.wav", fails to open.
        audio->speechFiles = {{"one.wav", 1.5}, {"two.mp3", 2.25}};
        channel = new runner::SoundChannel(&messenger, std::move(audioBackend), std::move(speechBackend));
    }
    // One test deletes the channel itself. The QPointer is null by then, and deleting null does
    // nothing.
    ~SoundChannelTest() override { delete channel; }

    // Sends a call and lets the loop deliver it; the reply is there if the host answered at once.
    PendingCall call(const QString &method, const QCborValue &arguments = {})
    {
        PendingCall pending = startCall(caller, method, arguments);
        settle();
        return pending;
    }

    // "Nothing" is a real answer holding null, which differs from a reply saying that the method
    // is not implemented.
    static void expectNothing(const PendingCall &reply)
    {
        ASSERT_TRUE(reply.done());
        EXPECT_TRUE(reply.value().implemented);
        EXPECT_TRUE(reply.value().value.isNull());
    }
    static void expectNumber(const PendingCall &reply, double number)
    {
        ASSERT_TRUE(reply.done());
        // An integer would fail here: the reply has to be a double even when the duration is 0.
        EXPECT_TRUE(reply.value().value.isDouble());
        EXPECT_DOUBLE_EQ(reply.value().value.toDouble(), number);
    }

    toolkit::BinaryMessenger messenger;
    toolkit::MethodChannel caller{toolkit::sound_channel::kName, &messenger};
    fakes::FakeAudioBackend *audio;
    fakes::FakeSpeechBackend *speech;
    QPointer<runner::SoundChannel> channel;
};

TEST_F(SoundChannelTest, OtherMethodNamesAreNotImplemented)
{
    // Names match exactly, case included, and neither an empty name nor a bare "stop" is accepted.
    // A usable path goes along, so a name matched by mistake would not pass for lack of arguments.
    for (const char *method : {"playstone", "PlayStone", "SAYTEXT", "saveDialog", "", "stop"}) {
        SCOPED_TRACE(method);
        const PendingCall reply = call(method, args({{"path", "one.wav"}}));
        ASSERT_TRUE(reply.done());
        EXPECT_FALSE(reply.value().implemented);
    }
    EXPECT_TRUE(audio->sounds.empty());
}

TEST_F(SoundChannelTest, PlayStoneNeedsATextPath)
{
    // No arguments, an empty map, a path that is not text, and a bare string instead of a map:
    // each is answered normally and plays nothing.
    for (const QCborValue &given : {QCborValue(), QCborValue(QCborMap()), args({{"path", 7}}), QCborValue("one.wav")}) {
        expectNothing(call("playStone", given));
    }
    EXPECT_TRUE(audio->sounds.empty());

    expectNothing(call("playStone", args({{"path", "a.wav"}})));
    expectNothing(call("playStone", args({{"path", "b.wav"}})));
    ASSERT_EQ(audio->sounds.size(), 2u);
    EXPECT_FALSE(audio->sounds[0]->alive);  // the earlier stone sound is released
    EXPECT_EQ(audio->sounds[1]->path, "b.wav");
    EXPECT_TRUE(audio->sounds[1]->playing);
    EXPECT_FALSE(audio->sounds[1]->looping);
}

TEST_F(SoundChannelTest, BackgroundMusicLoopsUntilReplacedOrStopped)
{
    expectNothing(call("stopBgm"));  // harmless without music

    expectNothing(call("startBgm", args({{"path", "a.mp3"}})));
    expectNothing(call("startBgm", args({{"path", "b.mp3"}})));
    ASSERT_EQ(audio->sounds.size(), 2u);
    // Both records are held here so that they can be checked after their sounds have been stopped
    // and released.
    const auto first = audio->sounds[0];
    const auto second = audio->sounds[1];
    EXPECT_EQ(first->stops, 1);
    EXPECT_FALSE(first->alive);
    EXPECT_TRUE(second->looping);
    EXPECT_TRUE(second->playing);

    expectNothing(call("startBgm", args({{"path", 3}})));  // no path: the current track goes on
    EXPECT_EQ(audio->sounds.size(), 2u);
    EXPECT_TRUE(second->playing);

    expectNothing(call("stopBgm"));
    EXPECT_FALSE(second->playing);
    EXPECT_FALSE(second->alive);
}

TEST_F(SoundChannelTest, SpeakAnswersTheDurationOfTheClipItPlays)
{
    expectNumber(call("speak", args({{"path", "one.wav"}})), 1.5);
    expectNumber(call("speak", args({{"path", "two.mp3"}})), 2.25);
    ASSERT_EQ(audio->speeches.size(), 2u);
    // The first clip is stopped exactly once and then released, so two clips never talk over each
    // other.
    EXPECT_EQ(audio->speeches[0]->stops, 1);
    EXPECT_FALSE(audio->speeches[0]->alive);
    EXPECT_TRUE(audio->speeches[1]->playing);
}

TEST_F(SoundChannelTest, SpeakWithoutPathAnswersZeroAndStopsNothing)
{
    expectNumber(call("speak", args({{"path", "one.wav"}})), 1.5);
    const auto playing = audio->speeches.at(0);
    // Missing arguments, a number as the path and a wrong key all count as no request, so they
    // answer 0.0 and the clip keeps playing.
    for (const QCborValue &given : {QCborValue(), args({{"path", 3}}), args({{"file", "two.mp3"}})})
        expectNumber(call("speak", given), 0.0);
    EXPECT_TRUE(playing->playing);
    EXPECT_EQ(playing->stops, 0);
}

TEST_F(SoundChannelTest, SpeakWithAnUnopenableFileStopsTheCurrentClipAndAnswersZero)
{
    expectNumber(call("speak", args({{"path", "one.wav"}})), 1.5);
    const auto playing = audio->speeches.at(0);
    // Here a path was given, so the request does take over: the old clip stops although the new
    // one cannot open. The failed open adds no record, hence still one speech.
    expectNumber(call("speak", args({{"path", "missing.wav"}})), 0.0);
    EXPECT_FALSE(playing->playing);
    EXPECT_EQ(audio->speeches.size(), 1u);
}

TEST_F(SoundChannelTest, ASpeechFileOvertakenWhileOpeningNeverPlays)
{
    // Opens now wait for releaseOpen(), numbered in the order they were asked for: 0 is "one.wav",
    // 1 is "two.mp3". Records are added in the order files open, so after releasing 1 and then 0,
    // speeches[0] is "two.mp3" and speeches[1] is "one.wav".
    audio->holdOpens = true;
    const PendingCall overtaken = call("speak", args({{"path", "one.wav"}}));
    const PendingCall latest = call("speak", args({{"path", "two.mp3"}}));
    audio->releaseOpen(1);
    settle();
    expectNumber(latest, 2.25);
    audio->releaseOpen(0);
    settle();
    expectNumber(overtaken, 0.0);
    ASSERT_EQ(audio->speeches.size(), 2u);
    EXPECT_FALSE(audio->speeches[1]->alive);  // "one.wav", opened last, was dropped unplayed
    EXPECT_TRUE(audio->speeches[0]->playing);

    // The third open, number 2, is still pending when stopSpeak arrives. The stop must cancel it
    // as well, or the clip would start after the user asked for silence.
    const PendingCall stopped = call("speak", args({{"path", "one.wav"}}));
    expectNothing(call("stopSpeak"));
    audio->releaseOpen(2);
    settle();
    expectNumber(stopped, 0.0);
    EXPECT_FALSE(audio->speeches[2]->alive);
}

TEST_F(SoundChannelTest, SayTextPassesTheVoiceAndRate)
{
    struct Case {
        QCborValue given;
        QString voice;
        std::optional<double> rate;
    };
    // The voice falls back to "zh-CN" and the rate to none when they are absent or of the wrong
    // type; a bad option never rejects the text itself.
    const Case cases[] = {
        {args({{"text", "你好"}}), "zh-CN", std::nullopt},
        {args({{"text", "你好"}, {"voice", "en-US"}, {"rate", 0.5}}), "en-US", 0.5},
        {args({{"text", "你好"}, {"rate", 1}}), "zh-CN", 1.0},  // a whole number is a number too
        {args({{"text", "你好"}, {"voice", 3}, {"rate", "fast"}}), "zh-CN", std::nullopt},
    };
    for (const Case &c : cases) {
        call("sayText", c.given);
        // A reference into the list of calls, used only within this pass because the next sayText
        // adds to that list.
        const fakes::SayCall &said = speech->says.back();
        EXPECT_EQ(said.text, "你好");
        EXPECT_EQ(said.voice, c.voice);
        EXPECT_EQ(said.rate, c.rate);
    }
    EXPECT_EQ(speech->log.front(), "stop");  // the voice is cut before the next text starts
    EXPECT_EQ(speech->log.at(1), "say 你好");
    speech->end(speech->says.back().utterance);  // the last call ends too
    settle();
}

TEST_F(SoundChannelTest, SayTextIsAnsweredWhenItsSpeechEnds)
{
    const PendingCall said = call("sayText", args({{"text", "第一句"}}));
    // The call has been delivered but stays unanswered, since the caller relies on the reply to
    // learn when the speech is over.
    EXPECT_FALSE(said.done());
    speech->end(speech->says.back().utterance);
    settle();
    expectNothing(said);
}

TEST_F(SoundChannelTest, SayTextWithoutTextAnswersAtOnceAndLeavesSpeechGoingOn)
{
    const PendingCall speaking = call("sayText", args({{"text", "第一句"}}));
    // The log length is compared afterwards: an invalid call must add neither a "stop" nor a
    // "say", so the sentence under way is left alone.
    const size_t logged = speech->log.size();
    for (const QCborValue &given : {QCborValue(), args({{"text", 5}}), args({{"words", "x"}})})
        expectNothing(call("sayText", given));
    EXPECT_EQ(speech->log.size(), logged);
    EXPECT_FALSE(speaking.done());
    speech->end(speech->says.back().utterance);
    settle();
    expectNothing(speaking);
}

TEST_F(SoundChannelTest, ANewerSayTextAnswersTheOlderAndIgnoresItsLateEnd)
{
    const PendingCall older = call("sayText", args({{"text", "第一句"}}));
    // Ends are told apart by this number. Without it, the late end of the first sentence would
    // answer the second one while it is still being spoken.
    const quint64 olderUtterance = speech->says.back().utterance;
    const PendingCall newer = call("sayText", args({{"text", "第二句"}}));
    // The older call is answered as soon as it is replaced, without waiting for the engine to
    // report its end.
    expectNothing(older);
    EXPECT_FALSE(newer.done());

    speech->end(olderUtterance);  // the cut utterance's notice comes late
    settle();
    EXPECT_FALSE(newer.done());

    speech->end(speech->says.back().utterance);
    settle();
    expectNothing(newer);
}

TEST_F(SoundChannelTest, StopSpeakEndsBothKindsOfSpeech)
{
    expectNothing(call("stopSpeak"));  // nothing playing: harmless

    expectNumber(call("speak", args({{"path", "one.wav"}})), 1.5);
    const PendingCall said = call("sayText", args({{"text", "第一句"}}));
    // Cleared so that the log holds only what stopSpeak causes: a single "stop", without the one
    // that sayText issued before speaking.
    speech->log.clear();
    expectNothing(call("stopSpeak"));
    // Answered although the fake never reported an end, so the reply does not depend on the engine
    // confirming the stop.
    expectNothing(said);
    EXPECT_FALSE(audio->speeches.at(0)->alive);
    EXPECT_EQ(speech->log, std::vector<QString>{"stop"});
}

TEST_F(SoundChannelTest, OnceTheWindowIsGoneEveryCallIsAnsweredWithNothing)
{
    const PendingCall said = call("sayText", args({{"text", "第一句"}}));
    // A call still waiting for its speech to end must be answered by the destruction itself, or
    // the caller would wait forever.
    delete channel;
    settle();
    expectNothing(said);
    // Even an unknown method now gets a null answer instead of "not implemented", unlike while the
    // channel lives.
    for (const char *method : {"speak", "sayText", "playStone", "noSuchMethod"}) {
        SCOPED_TRACE(method);
        expectNothing(call(method, args({{"path", "one.wav"}, {"text", "x"}})));
    }
}

}  // namespace
