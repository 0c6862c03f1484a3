#pragma once
// "音效设置": background music and its track, the stone sound, the auto-read switch and the voice
// that reads the coach's texts aloud. Nothing here is stored by the dialog itself: it drives the
// screen's SoundService and TtsService and redraws from them after every change.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QComboBox;
class QLabel;
class SoundService;
class TtsService;
enum class VoiceSource;

class SoundSettingsDialog : public QWidget {
    Q_OBJECT
public:
    SoundSettingsDialog(SoundService *sound, TtsService *tts, QWidget *parent = nullptr);

    // Pushes the dialog modally on the root navigator that `context` lies in (else the app's)
    // and completes when it closes.
    static QCoro::Task<> show(QWidget *context, SoundService *sound, TtsService *tts);

    // Brings every control in line with the services.
    void refresh();

    QSize sizeHint() const override;

private:
    QWidget *buildBody();
    QWidget *sourceTile(VoiceSource source, const QString &title, const QString &line);
    void close();
    QCoro::Task<> toggleMusic(bool on);
    QCoro::Task<> chooseTrack(int index);
    void chooseStone(int entry);
    QCoro::Task<> toggleAutoSpeak(bool on);
    QCoro::Task<> chooseSource(VoiceSource source);
    QCoro::Task<> chooseVoice(int index);
    QCoro::Task<> playSample(QString voiceId);

    QPointer<SoundService> sound_;
    QPointer<TtsService> tts_;
    std::optional<QString> previewing_;  // the voice whose sample is playing

    QAbstractButton *musicSwitch_ = nullptr;
    QComboBox *trackBox_ = nullptr;
    QComboBox *stoneBox_ = nullptr;
    QAbstractButton *autoSwitch_ = nullptr;
    QAbstractButton *aiTile_ = nullptr;
    QAbstractButton *localTile_ = nullptr;
    QComboBox *voiceBox_ = nullptr;
    QAbstractButton *voicePlay_ = nullptr;
    QWidget *voiceSpinner_ = nullptr;
};
