/*
 * Builds the settings panel for music, stone sounds and the reading voice, and keeps its controls
 * in step with two services. buildBody creates the controls, and refresh then copies the services'
 * state into them. A user's change runs a handler that calls the service and then refresh, so the
 * panel shows the state the service reports and not merely the click. Handlers that wait for a
 * service hold a guarded pointer to the dialog, since it may be destroyed before they resume.
 * Either service may be null; refresh then skips that service's settings.
 */
#include "ui/speech/sound_settings_dialog.h"
#include "ui/kit/dialog_title.h"

#include "services/speech/sound_service.h"
#include "services/speech/tts_service.h"
#include "toolkit/navigator_key.h"
#include "toolkit/root_navigator.h"
#include "toolkit/tasks.h"
#include "ui/kit/buttons.h"
#include "ui/kit/dropdown.h"
#include "ui/kit/icons.h"
#include "ui/kit/labels.h"
#include "ui/kit/painted_button.h"
#include "ui/kit/pill_switch.h"
#include "ui/kit/theme.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kMaxWidth = 380;
constexpr int kPadding = 20;

// The kit's drop-down in its warm frame, 168 px wide, as every settings row has it.
QComboBox *settingsDropdown()
{
    QComboBox *box = ::dropdown();
    box->setFont(kit::font(14));
    box->setMinimumHeight(30);
    return box;
}

// The round green "试听" button beside a drop-down.
kit::IconButton *playButton()
{
    auto *button = new kit::IconButton(Icon::play, 32, QStringLiteral("试听"));
    button->setInk(theme::Role::accent);
    return button;
}

QWidget *framed(QComboBox *box)
{
    return dropdownBox(box, std::nullopt, 168);
}

// A selectable tile of the voice section: a radio mark, a title and a line under it.
class SourceTile : public PaintedButton {
public:
    SourceTile(QString title, QString line, QWidget *parent = nullptr)
        : PaintedButton(parent), title_(std::move(title)), line_(std::move(line))
    {
        setAccessibleName(title_);
        // A click flips a checkable button before its handler runs, even on the tile already
        // chosen; the refresh after the handler sets both tiles from the service again.
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(58);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return QSize(300, 58); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset centres the 1 px outline on whole pixels, so it stays sharp and is
        // not cut off at the widget's edge.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QColor fill = theme::color(isChecked() ? theme::Role::brandWash : theme::Role::surface);
        p.setPen(QPen(theme::color(isChecked() ? theme::Role::accent : theme::Role::border), 1));
        p.setBrush(fill);
        p.drawRoundedRect(box, 10, 10);
        // Radio mark.
        const QPointF c(22, height() / 2.0);
        p.setPen(QPen(theme::color(isChecked() ? theme::Role::accent : theme::Role::mutedText), 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(c, 8, 8);
        if (isChecked()) {
            p.setPen(Qt::NoPen);
            p.setBrush(theme::color(theme::Role::accent));
            p.drawEllipse(c, 4.5, 4.5);
        }
        p.setPen(theme::color(theme::Role::onSurface));
        p.setFont(kit::font(14, QFont::DemiBold));
        // The radio mark is centred at x = 22 with radius 8 and so ends near 30; the text starts
        // at 42. Subtracting 50 from the width leaves 8 px free on the right: a tile 300 px wide
        // has text from 42 to 292.
        p.drawText(QRectF(42, 9, width() - 50, 20), Qt::AlignLeft | Qt::AlignVCenter, title_);
        p.setPen(theme::color(theme::Role::mutedText));
        p.setFont(kit::font(12));
        p.drawText(QRectF(42, 30, width() - 50, 18), Qt::AlignLeft | Qt::AlignVCenter, line_);
    }

private:
    QString title_;
    QString line_;
};

// The small turning circle shown while a voice sample plays.
class SampleSpinner : public QWidget {
public:
    explicit SampleSpinner(QWidget *parent = nullptr) : QWidget(parent)
    {
        setFixedSize(32, 32);
        timer_.setInterval(60);
        connect(&timer_, &QTimer::timeout, this, [this] {
            // Twelve steps of 30 degrees at 60 ms make one turn in about 720 ms; the modulo keeps
            // the angle below 360.
            angle_ = (angle_ + 30) % 360;
            update();
        });
    }

protected:
    // The timer runs only while the spinner is visible, so refresh starts and stops the animation
    // merely by showing or hiding it.
    void showEvent(QShowEvent *) override { timer_.start(); }
    void hideEvent(QHideEvent *) override { timer_.stop(); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(theme::color(theme::Role::accent), 2.2, Qt::SolidLine, Qt::RoundCap));
        // Qt counts angles counter-clockwise in sixteenths of a degree, so the negated start makes
        // the arc turn clockwise. The 270 degree span leaves a quarter open, without which no
        // turning would be seen.
        p.drawArc(QRectF(8, 8, 16, 16), -angle_ * 16, 270 * 16);
    }

private:
    QTimer timer_;
    int angle_ = 0;
};

QHBoxLayout *row()
{
    auto *r = new QHBoxLayout;
    r->setContentsMargins(0, 0, 0, 0);
    r->setSpacing(8);
    return r;
}

}  // namespace

SoundSettingsDialog::SoundSettingsDialog(SoundService *sound, TtsService *tts, QWidget *parent)
    : QWidget(parent), sound_(sound), tts_(tts)
{
    setObjectName(QStringLiteral("soundSettingsDialog"));
    setMaximumWidth(kMaxWidth);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Title row.
    auto *title = new QWidget;
    auto *titleRow = new QHBoxLayout(title);
    titleRow->setContentsMargins(kPadding, 14, 10, 8);
    titleRow->setSpacing(8);
    DialogTitle head = dialogTitle(Icon::tune, QStringLiteral("音效设置"));
    head.close->setObjectName(QStringLiteral("closeButton"));
    connect(head.close, &QToolButton::clicked, this, &SoundSettingsDialog::close);
    titleRow->addLayout(head.layout);
    outer->addWidget(title);

    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // The body follows the viewport's width, which goes with the horizontal scroll bar being
    // switched off.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus);  // Tab stops at the controls inside, which it scrolls to
    // buildBody also fills the control pointers that refresh uses without null checks, so it has
    // to run before the refresh at the end of this constructor.
    scroll->setWidget(buildBody());
    QPalette p = scroll->palette();
    p.setColor(QPalette::Window, theme::color(theme::Role::onAccent));
    scroll->setPalette(p);
    scroll->viewport()->setAutoFillBackground(false);
    // QScrollArea::setWidget turns automatic background filling on for its widget, so this has to
    // come after that call.
    scroll->widget()->setAutoFillBackground(false);
    outer->addWidget(scroll, 1);
    refresh();
}

// The height comes from the scrolled body's own hint, because a scroll area caps its own hint and
// would ask for less than a tall body needs. The 56 px are added on top, as the title row lies
// outside the body: a body of 500 px gives 556. Without a body the height falls back to 456.
QSize SoundSettingsDialog::sizeHint() const
{
    const auto *scroll = findChild<QScrollArea *>();
    const int body = scroll && scroll->widget() ? scroll->widget()->sizeHint().height() : 400;
    return QSize(kMaxWidth, 56 + body);
}

QWidget *SoundSettingsDialog::buildBody()
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(kPadding, 4, kPadding, kPadding);
    column->setSpacing(12);

    // Background music.
    auto *music = row();
    music->addWidget(kit::label(QStringLiteral("背景音乐"), 15, theme::Role::onSurface, QFont::Medium));
    music->addStretch();
    musicSwitch_ = new PillSwitch(QStringLiteral("背景音乐"));
    musicSwitch_->setObjectName(QStringLiteral("musicSwitch"));
    // The clicked signal is sent for user clicks and not for setChecked, so refresh can set the
    // switch without starting the handler again. The drop-downs use activated for the same reason,
    // as setCurrentIndex does not send it.
    connect(musicSwitch_, &QAbstractButton::clicked, this,
            [this](bool on) { toolkit::startDetached(toggleMusic(on), "背景音乐开关"); });
    music->addWidget(musicSwitch_);
    column->addLayout(music);

    auto *tracks = row();
    tracks->addWidget(kit::label(QStringLiteral("曲目"), 14, theme::Role::mutedText));
    trackBox_ = settingsDropdown();
    trackBox_->setObjectName(QStringLiteral("trackBox"));
    // Entries are added in the order of kBgmTracks, so an entry's position is the track index that
    // chooseTrack passes to the service.
    for (const BgmTrack &track : kBgmTracks)
        trackBox_->addItem(QString::fromUtf8(track.label));
    connect(trackBox_, &QComboBox::activated, this,
            [this](int index) { toolkit::startDetached(chooseTrack(index), "选择曲目"); });
    tracks->addStretch(1);
    tracks->addWidget(framed(trackBox_));
    auto *trackPlay = playButton();
    trackPlay->setObjectName(QStringLiteral("trackPreview"));
    // The preview goes through chooseTrack as well, so it selects the shown track again and does
    // not play it apart from the background music.
    connect(trackPlay, &QAbstractButton::clicked, this,
            [this] { toolkit::startDetached(chooseTrack(trackBox_->currentIndex()), "试听曲目"); });
    tracks->addWidget(trackPlay);
    column->addLayout(tracks);

    // Stone sound.
    column->addWidget(kit::divider());
    auto *stones = row();
    stones->addWidget(kit::label(QStringLiteral("落子音"), 15, theme::Role::onSurface, QFont::Medium));
    // Left empty here: its entries depend on the service's sound files, so refresh fills it.
    stoneBox_ = settingsDropdown();
    stoneBox_->setObjectName(QStringLiteral("stoneBox"));
    connect(stoneBox_, &QComboBox::activated, this, &SoundSettingsDialog::chooseStone);
    stones->addStretch(1);
    stones->addWidget(framed(stoneBox_));
    auto *stonePlay = playButton();
    stonePlay->setObjectName(QStringLiteral("stonePreview"));
    connect(stonePlay, &QAbstractButton::clicked, this, [this] {
        // No stored index means the random choice, and the preview then plays sound 0.
        if (sound_)
            toolkit::startDetached(sound_->playStoneAt(sound_->stoneIndex().value_or(0)), "试听落子音");
    });
    stones->addWidget(stonePlay);
    column->addLayout(stones);

    // Auto-read.
    column->addWidget(kit::divider());
    auto *autoRow = row();
    auto *autoText = new QVBoxLayout;
    autoText->setSpacing(2);
    autoText->addWidget(kit::label(QStringLiteral("自动朗读 AI 讲解"), 15, theme::Role::onSurface, QFont::Medium));
    autoText->addWidget(kit::label(QStringLiteral("关掉后仍可点讲解旁的喇叭手动听"), 12, theme::Role::mutedText));
    autoRow->addLayout(autoText, 1);
    autoSwitch_ = new PillSwitch(QStringLiteral("自动朗读 AI 讲解"));
    autoSwitch_->setObjectName(QStringLiteral("autoSpeakSwitch"));
    connect(autoSwitch_, &QAbstractButton::clicked, this,
            [this](bool on) { toolkit::startDetached(toggleAutoSpeak(on), "自动朗读开关"); });
    autoRow->addWidget(autoSwitch_);
    column->addLayout(autoRow);

    // Voice.
    column->addWidget(kit::divider());
    column->addWidget(kit::label(QStringLiteral("朗读声音"), 15, theme::Role::onSurface, QFont::Medium));
    column->addWidget(sourceTile(VoiceSource::ai, QStringLiteral("AI 音色"),
                                 QStringLiteral("自然流畅，可选灿灿 / Vivi / 云舟")));
    auto *voiceRow = row();
    voiceRow->setContentsMargins(28, 0, 0, 0);
    voiceBox_ = settingsDropdown();
    voiceBox_->setObjectName(QStringLiteral("voiceBox"));
    // The voice id travels as item data; refresh finds the entry by it and chooseVoice reads it
    // back, so the order of the voices does not matter.
    for (const VoiceOption &option : kVoiceOptions)
        voiceBox_->addItem(QString::fromUtf8(option.label), QString::fromUtf8(option.id));
    connect(voiceBox_, &QComboBox::activated, this,
            [this](int index) { toolkit::startDetached(chooseVoice(index), "选择音色"); });
    voiceRow->addStretch(1);
    voiceRow->addWidget(framed(voiceBox_));
    voicePlay_ = playButton();
    voicePlay_->setObjectName(QStringLiteral("voicePreview"));
    connect(voicePlay_, &QAbstractButton::clicked, this, [this] {
        if (tts_)
            toolkit::startDetached(playSample(tts_->currentSpeaker()), "试听音色");
    });
    voiceRow->addWidget(voicePlay_);
    // Shares the row with the play button; refresh shows one of the two, depending on whether a
    // sample is playing.
    voiceSpinner_ = new SampleSpinner;
    voiceSpinner_->setObjectName(QStringLiteral("voiceSpinner"));
    voiceRow->addWidget(voiceSpinner_);
    column->addLayout(voiceRow);
    column->addWidget(sourceTile(VoiceSource::local, QStringLiteral("本地语音"),
                                 QStringLiteral("系统合成，") + QStringLiteral("离线可用；音色偏机械")));
    return body;
}

// Creates one of the two source tiles and stores it in aiTile_ or localTile_ according to the
// source. It has to be called once for both sources before refresh runs, since refresh sets the
// two tiles together.
QWidget *SoundSettingsDialog::sourceTile(VoiceSource source, const QString &title, const QString &line)
{
    auto *tile = new SourceTile(title, line);
    tile->setObjectName(source == VoiceSource::ai ? QStringLiteral("aiTile") : QStringLiteral("localTile"));
    (source == VoiceSource::ai ? aiTile_ : localTile_) = tile;
    connect(tile, &QAbstractButton::clicked, this,
            [this, source] { toolkit::startDetached(chooseSource(source), "选择朗读声音"); });
    return tile;
}

// Can be called at any time once the controls exist. It reads the services and the preview state
// and starts no service action, because the signals it causes are not the ones the handlers listen
// to.
void SoundSettingsDialog::refresh()
{
    if (sound_) {
        musicSwitch_->setChecked(sound_->bgmOn());
        // An index outside the list is moved to the nearest entry: with four tracks, 7 selects
        // entry 3 and -1 selects entry 0.
        trackBox_->setCurrentIndex(qBound(0, sound_->track(), int(kBgmTracks.size()) - 1));
        // Rebuilt on each refresh, so a changed number of sound files shows up at once.
        stoneBox_->clear();
        stoneBox_->addItem(QStringLiteral("随机（每手略不同）"));
        for (int n = 1; n <= sound_->stoneFiles().size(); ++n)
            stoneBox_->addItem(QStringLiteral("落子音 ") + QString::number(n));
        // Entry 0 is the random choice, so stored index 2 becomes entry 3 and no index becomes 0.
        // An index beyond the present files also falls back to the random entry on the next line,
        // though the stored value stays as it is.
        const int entry = sound_->stoneIndex() ? *sound_->stoneIndex() + 1 : 0;
        stoneBox_->setCurrentIndex(entry < stoneBox_->count() ? entry : 0);
    }
    if (tts_) {
        autoSwitch_->setChecked(tts_->autoSpeak());
        // The effective source decides, which need not be the one last asked for; the voice
        // controls below follow it too.
        const bool ai = tts_->effectiveSource() == VoiceSource::ai;
        aiTile_->setChecked(ai);
        localTile_->setChecked(!ai);
        // A speaker that is not in the list yields -1, and the default voice is shown in its
        // place.
        const int voice = voiceBox_->findData(tts_->currentSpeaker());
        voiceBox_->setCurrentIndex(voice >= 0 ? voice : voiceBox_->findData(QString::fromUtf8(kDefaultVoiceId)));
        // Locked while a sample plays, so that no other voice can be picked from the list in the
        // meantime.
        voiceBox_->setEnabled(ai && !previewing_);
        voicePlay_->setEnabled(ai);
        voicePlay_->setToolTip(ai ? QStringLiteral("试听") : QStringLiteral("选中「AI 音色」后可试听"));
        voiceBox_->setToolTip(ai ? QString() : QStringLiteral("选中「AI 音色」后可试听"));
    }
    // These two lines stand outside the service checks so that exactly one of the pair is made
    // visible even without a TtsService.
    voicePlay_->setVisible(!previewing_);
    voiceSpinner_->setVisible(previewing_.has_value());
}

// Hides QWidget::close: the dialog leaves by popping its route, which also ends the await in show.
// Outside a navigator it does nothing.
void SoundSettingsDialog::close()
{
    if (auto *navigator = toolkit::RootNavigator::of(this))
        navigator->popRoute(this);
}

// The click has already flipped the switch; the final refresh puts it back if the service did not
// follow.
QCoro::Task<> SoundSettingsDialog::toggleMusic(bool on)
{
    QPointer<SoundSettingsDialog> self(this);
    if (sound_) {
        // The switch shows the service's state, which startBgm leaves off until the sounds are ready.
        if (on)
            co_await sound_->startBgm();
        else
            co_await sound_->stopBgm();
    }
    if (self)
        refresh();
}

QCoro::Task<> SoundSettingsDialog::chooseTrack(int index)
{
    QPointer<SoundSettingsDialog> self(this);
    if (sound_)
        co_await sound_->selectTrack(index);
    // The guarded pointer is tested before any member is used, because the dialog may be gone once
    // the await returns.
    if (self)
        refresh();
}

// Takes a list position and not a sound index, undoing the shift made in refresh: entry 3 stores
// index 2, and entry 0 stores no index and plays sound 0 as its example. The parameter is a copy,
// so it still holds after refresh has emptied and refilled the list.
void SoundSettingsDialog::chooseStone(int entry)
{
    if (!sound_)
        return;
    sound_->setStoneIndex(entry <= 0 ? std::nullopt : std::optional<int>(entry - 1));
    refresh();
    toolkit::startDetached(sound_->playStoneAt(entry <= 0 ? 0 : entry - 1), "试听落子音");
}

QCoro::Task<> SoundSettingsDialog::toggleAutoSpeak(bool on)
{
    QPointer<SoundSettingsDialog> self(this);
    if (tts_)
        co_await tts_->setAutoSpeak(on);
    if (self)
        refresh();
}

QCoro::Task<> SoundSettingsDialog::chooseSource(VoiceSource source)
{
    QPointer<SoundSettingsDialog> self(this);
    if (tts_)
        co_await tts_->setSource(source);
    // The tiles take the effective source from the service, so a requested source that did not
    // take effect is not shown as chosen.
    if (self)
        refresh();
}

QCoro::Task<> SoundSettingsDialog::chooseVoice(int index)
{
    QPointer<SoundSettingsDialog> self(this);
    // Read before the first await, while the dialog is certain to exist. An index without data
    // gives an empty id, and nothing is changed.
    const QString voiceId = voiceBox_->itemData(index).toString();
    if (!tts_ || voiceId.isEmpty())
        co_return;
    co_await tts_->setSpeaker(voiceId);
    if (!self)
        co_return;
    // Shows the stored speaker before the sample begins; playSample refreshes again when it starts
    // and when it ends.
    refresh();
    co_await playSample(voiceId);
}

// The id is taken by value because the coroutine outlives the statement that starts it; a
// reference to the temporary from currentSpeaker would dangle after the first suspension.
QCoro::Task<> SoundSettingsDialog::playSample(QString voiceId)
{
    QPointer<SoundSettingsDialog> self(this);
    QPointer<TtsService> tts = tts_;
    if (!tts)
        co_return;
    // Set before the refresh, which then swaps the play button for the spinner and locks the voice
    // list.
    previewing_ = voiceId;
    refresh();
    try {
        co_await tts->previewSpeaker(voiceId);
    } catch (const std::exception &) {
        // A sample that cannot be made is simply not heard.
    }
    if (!self)
        co_return;
    // Reached after a failed sample too, since the exception ends in the handler above; otherwise
    // the spinner would stay and the list remain locked.
    previewing_.reset();
    refresh();
}

QCoro::Task<> SoundSettingsDialog::show(QWidget *context, SoundService *sound, TtsService *tts)
{
    // A null context is allowed and leads straight to the app's navigator. If that is missing too,
    // the coroutine completes without building a dialog.
    toolkit::RootNavigator *navigator = context ? toolkit::RootNavigator::of(context) : nullptr;
    if (!navigator)
        navigator = toolkit::rootNavigatorKey.currentState();
    if (!navigator)
        co_return;
    toolkit::RouteOptions options;
    co_await navigator->push(new SoundSettingsDialog(sound, tts), options);
}
