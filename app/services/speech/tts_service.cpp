/*
 * Reads text aloud, either by synthesising pieces into MP3 files that the host plays, or by
 * handing the text to the host's own voice. Each speak() and each SpeechQueue takes a new
 * generation, which makes earlier readings stale; a cloud reading checks its token after its waits
 * and gives up when it is stale. stop() also advances stops_, which playPath() watches by itself,
 * so a preview without a generation can be stopped too. While one cloud piece plays, the next is
 * already being synthesised.
 */
#include "services/speech/tts_service.h"

#include "services/account/auth_service.h"
#include "services/config/app_config.h"
#include "services/config/temp_folder.h"
#include "services/speech/clip_wait.h"
#include "services/speech/speech_synthesis.h"
#include "services/speech/speech_text.h"
#include "services/speech/tts_prefs.h"
#include "toolkit/binding.h"
#include "toolkit/host_channels.h"
#include "toolkit/method_channel.h"
#include "toolkit/regular_file.h"
#include "toolkit/tasks.h"

#include <QCborMap>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace contract = toolkit::sound_channel;

namespace {

// The wait after a clip whose length the host does not report as a positive number.
constexpr int kUnplayableClipMs = 1500;

QCoro::Task<toolkit::MethodReply> callHost(QString method, QCborValue arguments = QCborValue())
{
    toolkit::MethodChannel channel(contract::kName, toolkit::defaultMessenger());
    co_return co_await channel.invokeMethod(method, arguments);
}

}  // namespace

// The flag is set in the initialiser list, before the body can move the synthesizer away. It later
// tells canSynthesize() whether a login is needed.
TtsService::TtsService(Synthesizer synthesizer, QObject *parent) : QObject(parent), backendSynthesis_(!synthesizer)
{
    synthesizer_ = backendSynthesis_ ? Synthesizer(&requestSynthesis) : std::move(synthesizer);
}

TtsService::~TtsService()
{
    // A run still waiting for its clip wakes, finds the service gone and ends.
    releasePlayWaiter();
}

QCoro::Task<> TtsService::init()
{
    // The service may be destroyed while this coroutine is suspended, so the pointer is tested
    // after each await before a member is touched.
    QPointer<TtsService> self(this);
    co_await AppConfig::load();
    if (!self)
        co_return;
    const TtsPrefs prefs = co_await readTtsPrefs();
    if (!self)
        co_return;
    // A preference whose file says nothing leaves the member's present value in place.
    if (prefs.speakerId)
        speakerId_ = prefs.speakerId;
    if (prefs.autoSpeak) {
        autoSpeakDecided_ = true;
        autoSpeak_ = *prefs.autoSpeak;
    }
    if (prefs.source)
        voiceSource_ = *prefs.source;
    pruneOldSpeechFiles();
}

QString TtsService::currentSpeaker() const
{
    // The user's choice comes first; without one the configured speaker is used.
    if (speakerId_)
        return *speakerId_;
    return AppConfig::volcTtsSpeaker();
}

// --- Synthesis into files --------------------------------------------------------------------

QCoro::Task<QString> TtsService::synthToFile(QString text, QString voiceId)
{
    const QString key = speech_text::cacheKey(voiceId, text);
    // The file is checked as well as the cache entry: it may have been deleted from the temporary
    // folder, and then the piece is synthesised again.
    if (const auto found = synthCache_.constFind(key); found != synthCache_.cend() && QFile::exists(*found))
        co_return QString(*found);
    QPointer<TtsService> self(this);
    // Copied into the coroutine, so the function being run outlives the service if that is
    // destroyed during the await.
    const Synthesizer synthesize = synthesizer_;
    const QByteArray audio = co_await synthesize(text, voiceId);
    const QString path = temp_folder::path() + QLatin1Char('/') + speech_text::fileNameFor(key);
    try {
        regular_file::writePrivate(path, audio);
    } catch (const regular_file::Error &error) {
        throw TtsException(QStringLiteral("写入语音文件失败：") + QString::fromUtf8(error.what()));
    }
    // The file is complete even when the service has gone; only the cache entry needs the object.
    if (self)
        synthCache_.insert(key, path);
    co_return path;
}

// Starts the synthesis at once, without waiting, and returns the shared record its result will
// land in. A failure is stored there, because the reading may have been given up and nobody may
// ever ask; pathOf() rethrows it for whoever does.
std::shared_ptr<TtsService::PendingSynthesis> TtsService::startSynthesis(const QString &text, const QString &voiceId)
{
    auto pending = std::make_shared<PendingSynthesis>();
    // The lambda captures nothing: a coroutine keeps its parameters in its own frame, while
    // captures would live in the lambda object, which is gone once startSynthesis() returns.
    auto run = [](QPointer<TtsService> self, QString text, QString voiceId,
                  std::shared_ptr<PendingSynthesis> pending) -> QCoro::Task<> {
        try {
            if (!self)
                throw TtsException(QStringLiteral("语音服务已关闭"));
            pending->path = co_await self->synthToFile(text, voiceId);
        } catch (...) {
            pending->error = std::current_exception();
        }
        // Completed after a failure too; otherwise pathOf() would wait for ever.
        pending->done.complete(true);
    };
    toolkit::startDetached(run(QPointer<TtsService>(this), text, voiceId, pending), "语音合成");
    return pending;
}

// The shared pointer is taken by value, which keeps the record alive during the wait.
QCoro::Task<QString> TtsService::pathOf(std::shared_ptr<PendingSynthesis> pending)
{
    co_await pending->done;
    if (pending->error)
        std::rethrow_exception(pending->error);
    co_return QString(pending->path);
}

void TtsService::pruneOldSpeechFiles()
{
    try {
        QDir folder(temp_folder::path());
        const QDateTime cutoff = QDateTime::currentDateTimeUtc().addDays(-1);
        // The pattern matches the names fileNameFor() builds, so other temporary files are left
        // alone. A file goes once its last change is more than a day old.
        for (const QFileInfo &info : folder.entryInfoList({QStringLiteral("tts_*.mp3")}, QDir::Files)) {
            if (info.lastModified().toUTC() < cutoff)
                QFile::remove(info.absoluteFilePath());
        }
    } catch (const std::exception &error) {
        qDebug().noquote() << "TtsService：清理旧语音文件失败（已忽略）：" + QString::fromUtf8(error.what());
    }
}

// --- Playing ---------------------------------------------------------------------------------

QCoro::Task<> TtsService::playPath(QString path)
{
    QPointer<TtsService> self(this);
    // Taken before the host is called, so that a stop() during the call shows as stale afterwards.
    const toolkit::Generation::Token stops = stops_.take();
    QCborMap arguments;
    arguments.insert(contract::kPath, path);
    const toolkit::MethodReply reply = co_await callHost(contract::kSpeak, arguments);
    // A stop while the host was opening the clip has already ended it: nothing to wait for.
    if (!self || stops.stale())
        co_return;
    // The host answers the length in seconds: 2.4 becomes 2400 ms. Without the method, or with a
    // reply that is not a number above 0, the default stays.
    int lengthMs = kUnplayableClipMs;
    if (reply.implemented && (reply.value.isDouble() || reply.value.isInteger())) {
        const double seconds = reply.value.toDouble();
        if (seconds > 0)
            lengthMs = int(std::lround(seconds * 1000));
    }
    // An earlier playPath() may still be waiting. It is released before its timer and completer
    // are replaced, since nothing could wake it afterwards.
    releasePlayWaiter();
    toolkit::Completer<bool> waiter;
    playWaiter_ = waiter;
    playTimer_ = new QTimer(this);
    playTimer_->setSingleShot(true);
    // A coarse timer may fire up to 5 % early, and the next piece would cut the clip's end: a
    // precise timer, and a deadline that sends an early wake back to wait for the rest.
    playTimer_->setTimerType(Qt::PreciseTimer);
    const QDeadlineTimer clipEnd(lengthMs + clipGapMs_, Qt::PreciseTimer);
    connect(playTimer_, &QTimer::timeout, this, [this, clipEnd] {
        // With 12.3 ms left the timer is armed again for 13 ms; with nothing left the waiting
        // reading goes on.
        if (const std::optional<qint64> more = clip_wait::waitOnMs(clipEnd.remainingTimeNSecs()); more && playTimer_) {
            playTimer_->start(int(*more));
            return;
        }
        releasePlayWaiter();
    });
    playTimer_->start(lengthMs + clipGapMs_);
    // Ends when the clip is over, or earlier through stop(), another playPath() or the destructor,
    // which all call releasePlayWaiter().
    co_await waiter;
}

void TtsService::releasePlayWaiter()
{
    if (playTimer_) {
        playTimer_->stop();
        // This can run inside the timer's own timeout handler, where deleting the timer directly
        // would destroy the object that is still emitting.
        playTimer_->deleteLater();
        playTimer_ = nullptr;
    }
    // The member is emptied before complete(), so code that this wakes can store a new waiter
    // without losing it, and a second call finds nothing to complete.
    if (auto waiter = std::exchange(playWaiter_, std::nullopt))
        waiter->complete(true);
}

QCoro::Task<> TtsService::localSpeak(QString text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        co_return;
    QCborMap arguments;
    arguments.insert(contract::kText, trimmed);
    arguments.insert(contract::kRate, 0.5);
    // A host without the method answers "not implemented": there is no system voice, nothing to wait for.
    co_await callHost(contract::kSayText, arguments);
}

// A reading that has been replaced must not clear the flag the newer one has set.
void TtsService::setSpeakingIfCurrent(const toolkit::Generation::Token &generation, bool value)
{
    if (!generation.stale())
        speaking_.setValue(value);
}

// Only the built-in backend synthesis needs a login; a synthesizer passed to the constructor does
// not.
bool TtsService::canSynthesize() const
{
    return !backendSynthesis_ || AuthService::instance().isLoggedIn();
}

// --- Speaking --------------------------------------------------------------------------------

QCoro::Task<> TtsService::speak(QString text)
{
    QPointer<TtsService> self(this);
    co_await AppConfig::load();
    if (!self)
        co_return;
    // From here earlier readings are stale, and the token tells this one when a later reading or a
    // stop() has replaced it.
    const toolkit::Generation::Token generation = generation_.next();
    if (voiceSource_ == VoiceSource::local)
        co_await speakLocal(text, generation);
    else
        co_await speakCloud(text, generation);
}

QCoro::Task<> TtsService::speakLocal(QString text, toolkit::Generation::Token generation)
{
    QPointer<TtsService> self(this);
    speaking_.setValue(true);
    try {
        co_await localSpeak(text);
    } catch (...) {
        if (self)
            setSpeakingIfCurrent(generation, false);
        throw;
    }
    if (self)
        setSpeakingIfCurrent(generation, false);
}

// Works as a pipeline one piece ahead. With three pieces, the first is synthesised and awaited,
// the second is started just before the first plays, and the third just before the second plays.
QCoro::Task<> TtsService::speakCloud(QString text, toolkit::Generation::Token generation)
{
    QPointer<TtsService> self(this);
    const QStringList pieces = speech_text::splitForSpeech(text);
    if (pieces.isEmpty())
        co_return;
    if (!canSynthesize()) {
        qDebug().noquote() << "朗读：未登录，云端语音合成不可用（已忽略）";
        co_return;
    }
    speaking_.setValue(true);
    auto pending = startSynthesis(pieces[0], currentSpeaker());
    try {
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            QString path;
            try {
                path = co_await pathOf(pending);
            } catch (const std::exception &error) {
                // A piece that fails ends the whole reading; the remaining pieces are not tried.
                qDebug().noquote() << "朗读：语音合成失败（已忽略）：" + QString::fromUtf8(error.what());
                if (self)
                    setSpeakingIfCurrent(generation, false);
                co_return;
            }
            // Leaves without touching the speaking flag, which by now belongs to stop() or to the
            // newer reading.
            if (!self || generation.stale())
                co_return;
            // Started before the playing, so that synthesis runs during the clip and the pause
            // between pieces stays short. The speaker is looked up anew for each piece.
            if (i + 1 < pieces.size())
                pending = startSynthesis(pieces[i + 1], currentSpeaker());
            co_await playPath(path);
            // A stopped reading comes out here, because stop() released the wait inside
            // playPath().
            if (!self || generation.stale())
                co_return;
        }
    } catch (...) {
        if (self)
            setSpeakingIfCurrent(generation, false);
        throw;
    }
    setSpeakingIfCurrent(generation, false);
}

std::shared_ptr<SpeechQueue> TtsService::startQueue()
{
    // Taking the generation here makes any earlier reading stale before the first text is added.
    std::shared_ptr<SpeechQueue> queue(new SpeechQueue(this, generation_.next()));
    // The loop holds the queue until it ends; its failure is kept for finished().
    auto drive = [](std::shared_ptr<SpeechQueue> queue) -> QCoro::Task<> {
        try {
            co_await queue->run();
        } catch (...) {
            // Stored before loopEnded_ is completed, so that finished() finds the error when it
            // wakes.
            queue->loopError_ = std::current_exception();
        }
        queue->loopEnded_.complete(true);
    };
    toolkit::startDetached(drive(queue), "朗读队列");
    return queue;
}

QCoro::Task<> TtsService::stop()
{
    // Both counters move before the waiter is released; a reading woken first would find its token
    // still current and play its next piece.
    generation_.advance();
    stops_.advance();
    speaking_.setValue(false);
    releasePlayWaiter();
    try {
        // The reading has already ended on this side, so a host that cannot be reached is ignored.
        co_await callHost(contract::kStopSpeak);
    } catch (...) {}
}

// --- Preferences -----------------------------------------------------------------------------

QCoro::Task<> TtsService::setAutoSpeak(bool on)
{
    QPointer<TtsService> self(this);
    // The members change before the file is written, so the choice holds for this session even if
    // saving fails.
    autoSpeak_ = on;
    autoSpeakDecided_ = true;
    if (!on)
        co_await stop();
    try {
        // Named before the co_await: see "Temporaries in co_await expressions" in CONTRIBUTING.md.
        const QString value = on ? QStringLiteral("1") : QStringLiteral("0");
        co_await writeTtsPref(TtsPrefFile::autoSpeak, value);
    } catch (const std::exception &error) {
        qDebug().noquote() << "TtsService：自动朗读开关落盘失败：" + QString::fromUtf8(error.what());
    }
}

QCoro::Task<> TtsService::setSource(VoiceSource source)
{
    voiceSource_ = source;
    // A running reading still uses the old source, so it is ended.
    co_await stop();
    try {
        co_await writeTtsPref(TtsPrefFile::source, toString(source));
    } catch (const std::exception &error) {
        qDebug().noquote() << "TtsService：语音来源落盘失败：" + QString::fromUtf8(error.what());
    }
}

QCoro::Task<> TtsService::setSpeaker(QString voiceId)
{
    // Nothing is stopped here: a running reading takes the new voice with the next piece whose
    // synthesis it starts.
    speakerId_ = voiceId;
    try {
        co_await writeTtsPref(TtsPrefFile::voice, voiceId);
    } catch (...) {}
}

QCoro::Task<> TtsService::previewSpeaker(QString voiceId)
{
    // A sample over a reading would mix two voices: the reading ends first.
    co_await stop();
    const QString name = listenerName_ ? listenerName_() : QStringLiteral("棋友");
    const QString sample = QStringLiteral("你好") + name + QStringLiteral("，我来给你讲讲这步棋");
    // Uses the given voice without making it the chosen one. Repeating a preview finds the file in
    // the cache. Unlike in speakCloud(), a failed synthesis reaches the caller.
    const QString path = co_await synthToFile(sample, voiceId);
    co_await playPath(path);
}

QCoro::Task<> TtsService::resetUserPrefs()
{
    QPointer<TtsService> self(this);
    autoSpeak_ = true;
    autoSpeakDecided_ = false;
    voiceSource_ = VoiceSource::ai;
    speakerId_ = QString::fromUtf8(kDefaultVoiceId);
    // Each removal has its own try, so one failure does not keep the other files.
    for (const TtsPrefFile file : {TtsPrefFile::autoSpeak, TtsPrefFile::source, TtsPrefFile::voice}) {
        try {
            co_await removeTtsPref(file);
        } catch (const std::exception &error) {
            qDebug().noquote() << "TtsService.resetUserPrefs 删 " + fileName(file) + " 失败："
                                      + QString::fromUtf8(error.what());
        }
    }
    if (self)
        co_await stop();
}

// --- The queue -------------------------------------------------------------------------------

void SpeechQueue::add(const QString &text)
{
    const QString trimmed = text.trimmed();
    // Text that comes after done() is dropped, as the loop may have ended already.
    if (trimmed.isEmpty() || inputDone_)
        return;
    pieces_.append(trimmed);
    wake();
}

void SpeechQueue::done()
{
    inputDone_ = true;
    wake();
}

// Does nothing when the loop is not waiting. No news is lost by that, because the loop looks at
// pieces_ and inputDone_ before it waits.
void SpeechQueue::wake()
{
    if (auto waiter = std::exchange(waiter_, std::nullopt))
        waiter->complete(true);
}

QCoro::Task<> SpeechQueue::waitForInput()
{
    toolkit::Completer<bool> waiter;
    // Both copies refer to the same completion, so wake() can finish the one awaited here. There
    // is room for one waiter only, which is the loop.
    waiter_ = waiter;
    co_await waiter;
}

QCoro::Task<> SpeechQueue::finished()
{
    // Keeps the queue alive until the loop has ended, even if the caller drops its own pointer
    // meanwhile.
    auto self = shared_from_this();
    co_await loopEnded_;
    if (loopError_)
        std::rethrow_exception(loopError_);
}

// False once the service is destroyed, a newer reading has begun or stop() was called.
bool SpeechQueue::current() const
{
    return tts_ && !generation_.stale();
}

QCoro::Task<> SpeechQueue::run()
{
    if (!tts_)
        co_return;
    if (tts_->voiceSource_ == VoiceSource::local)
        co_await runLocal();
    else
        co_await runCloud();
}

QCoro::Task<> SpeechQueue::runLocal()
{
    // The host's voice gets the whole text in a single call, so nothing is heard before done().
    while (!inputDone_)
        co_await waitForInput();
    // The wait can be long, and the service may have gone or moved on to another reading by now.
    if (!current()) {
        pieces_.clear();
        co_return;
    }
    const QString text = pieces_.join(QString());
    tts_->speaking_.setValue(true);
    try {
        if (!text.isEmpty())
            co_await tts_->localSpeak(text);
    } catch (...) {
        if (tts_)
            tts_->setSpeakingIfCurrent(generation_, false);
        throw;
    }
    if (tts_)
        tts_->setSpeakingIfCurrent(generation_, false);
    pieces_.clear();
}

QCoro::Task<> SpeechQueue::runCloud()
{
    if (!tts_->canSynthesize()) {
        qDebug().noquote() << "朗读队列：未登录，云端语音合成不可用（已忽略）";
        co_return;
    }
    tts_->speaking_.setValue(true);
    qsizetype next = 0;  // the piece to synthesise or play next
    // When set, this is always the synthesis of pieces_[next]; next and pending must change
    // together to keep it so.
    std::shared_ptr<TtsService::PendingSynthesis> pending;
    try {
        for (;;) {
            if (!current())
                co_return;
            // Empty at the start, or when no further piece had arrived as the last one began to
            // play.
            if (!pending) {
                if (next >= pieces_.size()) {
                    // Asked only once the pieces are used up, so text added before done() is still
                    // read.
                    if (inputDone_) {
                        tts_->setSpeakingIfCurrent(generation_, false);
                        co_return;
                    }
                    co_await waitForInput();
                    // Goes back to the top because current() must be asked again after any wait.
                    continue;
                }
                pending = tts_->startSynthesis(pieces_[next], tts_->currentSpeaker());
            }
            QString path;
            try {
                // The exchange empties pending, so that the next round starts a synthesis of its
                // own unless one is begun below.
                path = co_await TtsService::pathOf(std::exchange(pending, nullptr));
            } catch (const std::exception &error) {
                qDebug().noquote() << "朗读队列：语音合成失败（已忽略）：" + QString::fromUtf8(error.what());
                if (tts_)
                    tts_->setSpeakingIfCurrent(generation_, false);
                co_return;
            }
            if (!current())
                co_return;
            // With pieces A and B: once A's file is ready, next becomes 1 and B is started while A
            // plays. After B, next is 2 and the loop waits for more text or ends.
            ++next;
            if (next < pieces_.size())
                pending = tts_->startSynthesis(pieces_[next], tts_->currentSpeaker());
            // No check follows, because the loop begins with one.
            co_await tts_->playPath(path);
        }
    } catch (...) {
        if (tts_)
            tts_->setSpeakingIfCurrent(generation_, false);
        throw;
    }
}
