#include "ui/chat/chat_panel.h"

#include "controller/board_context.h"
#include "controller/game_controller.h"
#include "services/backend/api_exceptions.h"
#include "services/backend/user_facing_error.h"
#include "services/device/device_service.h"
#include "services/llm/llm_service.h"
#include "services/speech/tts_service.h"
#include "toolkit/tasks.h"
#include "ui/account/login_dialog.h"
#include "ui/chat/chat_session.h"
#include "ui/chat/chat_speech_pieces.h"
#include "ui/chat/chat_widgets.h"
#include "ui/chat/live_reply.h"
#include "ui/chat/question_brief.h"
#include "ui/chat/text_bubble.h"
#include "ui/kit/icons.h"
#include "ui/kit/spinner.h"
#include "ui/kit/theme.h"

#include <QDateTime>
#include <QEasingCurve>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

const QColor kAccent = theme::color(theme::Role::accent);

}  // namespace

QString errorTextOf(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return failureText(e);
    } catch (...) {
        return QStringLiteral("未知错误");
    }
}

namespace {

bool isLoginRequired(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const AuthRequiredException &) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

ChatPanel::ChatPanel(GameController *controller, LlmService *llm, ChatSession *session,
                     std::function<void(const QString &)> onReply, std::function<void(ToolResultFocus)> onToolResult,
                     QWidget *titleTrailing, QWidget *parent)
    : QWidget(parent), controller_(controller), llm_(llm), session_(session), onReply_(std::move(onReply)),
      onToolResult_(std::move(onToolResult))
{
    setObjectName(QStringLiteral("ChatPanel"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(buildHeader(titleTrailing));

    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setObjectName(QStringLiteral("ChatScroll"));
    rowsHost_ = new QWidget(scroll_);
    rowsHost_->setObjectName(QStringLiteral("ChatRows"));
    rowsLayout_ = new QVBoxLayout(rowsHost_);
    rowsLayout_->setContentsMargins(0, 0, 6, 0);
    rowsLayout_->setSpacing(8);
    rowsLayout_->addStretch(1);
    scroll_->setWidget(rowsHost_);
    scroll_->viewport()->setAutoFillBackground(false);
    rowsHost_->setAutoFillBackground(false);

    emptyHint_ =
        new QLabel(QStringLiteral("点下方「AI 支招」「形势判断」，\n或直接打字问我～\n比如\"我现在形势怎么样\"\"开局该注意什么\""),
                   this);
    emptyHint_->setAlignment(Qt::AlignCenter);
    emptyHint_->setWordWrap(true);
    emptyHint_->setObjectName(QStringLiteral("ChatEmptyHint"));
    column->addWidget(scroll_, 1);
    column->addWidget(emptyHint_, 1);

    chipBar_ = new QWidget(this);
    auto *chips = new QHBoxLayout(chipBar_);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(8);
    auto makeChip = [this](Icon icon, const QString &label) {
        auto *chip = new QPushButton(makeIcon(icon, kAccent, 16), label, chipBar_);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setProperty("look", QStringLiteral("chip"));
        return chip;
    };
    suggestChip_ = makeChip(Icon::bulb, QStringLiteral("AI 支招"));
    evalChip_ = makeChip(Icon::trend, QStringLiteral("形势判断"));
    connect(suggestChip_, &QPushButton::clicked, this, &ChatPanel::runSuggest);
    connect(evalChip_, &QPushButton::clicked, this, &ChatPanel::runEval);
    chips->addWidget(suggestChip_);
    chips->addWidget(evalChip_);
    chips->addStretch(1);
    column->addWidget(chipBar_);
    column->addWidget(buildInputRow());

    pulse_ = new QVariantAnimation(this);
    pulse_->setDuration(900);
    pulse_->setStartValue(0.35);
    pulse_->setEndValue(1.0);
    pulse_->setEasingCurve(QEasingCurve::InOutSine);
    connect(pulse_, &QVariantAnimation::finished, this, [this] {
        // Back and forth while reading aloud.
        pulse_->setDirection(pulse_->direction() == QAbstractAnimation::Forward ? QAbstractAnimation::Backward
                                                                                : QAbstractAnimation::Forward);
        pulse_->start();
    });

    if (controller_)
        connect(controller_, &toolkit::ChangeNotifier::changed, this, &ChatPanel::onControllerChanged);
    if (session_) {
        connect(session_, &toolkit::ChangeNotifier::changed, this, &ChatPanel::refresh);
        connect(session_, &ChatSession::inputReplaced, this, [this] {
            syncingInput_ = true;
            input_->setPlainText(session_->input);
            input_->moveCursor(QTextCursor::End);
            syncingInput_ = false;
        });
        input_->setPlainText(session_->input);
    }
    if (controller_ && controller_->game())
        lastMoveCount_ = int(controller_->game()->moves().size());
    refresh();
    if (session_ && !session_->messages.isEmpty())
        scrollToBottom();
}

ChatPanel::~ChatPanel()
{
    // Nothing is built while the panel goes: what it listens to may still change meanwhile (the
    // page stops speech as it goes, an answer streams on into the session that outlives it).
    if (session_)
        disconnect(session_, nullptr, this, nullptr);
    if (controller_)
        disconnect(controller_, nullptr, this, nullptr);
    if (tts_)
        disconnect(&tts_->speaking(), nullptr, this, nullptr);
    pulse_->stop();
}

void ChatPanel::setTtsService(TtsService *tts)
{
    if (tts_ == tts)
        return;
    if (tts_)
        disconnect(&tts_->speaking(), nullptr, this, nullptr);
    tts_ = tts;
    if (tts_)
        connect(&tts_->speaking(), &toolkit::ChangeNotifier::changed, this, &ChatPanel::onSpeakingChanged);
    // The bubbles gain or lose their read-aloud controls.
    for (Row &row : rows_)
        row.key.clear();
    refresh();
    if (session_ && session_->speakingText && tts_ && tts_->speaking().value())
        pulseRun(true);
}

TtsService *ChatPanel::ttsService() const
{
    return tts_;
}

void ChatPanel::setVoiceButton(QWidget *button)
{
    if (voiceButton_ == button)
        return;
    if (voiceButton_)
        voiceButton_->deleteLater();
    voiceButton_ = button;
    if (voiceButton_) {
        voiceButton_->setParent(sendButton_->parentWidget());
        // Before the busy ring and the send button: stretch, voice, ring, send.
        inputButtons_->insertWidget(1, voiceButton_);
    }
    refreshInput();
}

QWidget *ChatPanel::buildHeader(QWidget *titleTrailing)
{
    auto *header = new QWidget(this);
    header->setFixedHeight(22);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto *icon = new QLabel(header);
    icon->setPixmap(iconPixmap(Icon::discussion, kAccent, 18));
    auto *title = new QLabel(QStringLiteral("AI 对话"), header);
    title->setObjectName(QStringLiteral("ChatTitle"));
    row->addWidget(icon);
    row->addWidget(title);
    row->addStretch(1);
    if (titleTrailing) {
        titleTrailing->setParent(header);
        row->addWidget(titleTrailing);
    }
    return header;
}

QWidget *ChatPanel::buildInputRow()
{
    auto *box = new QWidget(this);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    input_ = new QPlainTextEdit(box);
    input_->setObjectName(QStringLiteral("ChatInput"));
    input_->setTabChangesFocus(true);
    input_->installEventFilter(this);
    connect(input_, &QPlainTextEdit::textChanged, this, [this] {
        if (!syncingInput_ && session_)
            session_->input = input_->toPlainText();
        adjustInputHeight();
        refreshInput();
    });
    column->addWidget(input_);

    auto *buttons = new QHBoxLayout;
    inputButtons_ = buttons;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(4);
    buttons->addStretch(1);
    sendButton_ = new QToolButton(box);
    sendButton_->setObjectName(QStringLiteral("ChatSend"));
    sendButton_->setFixedSize(32, 32);
    sendButton_->setIconSize(QSize(18, 18));
    sendButton_->setToolTip(QStringLiteral("发送"));
    sendButton_->setCursor(Qt::PointingHandCursor);
    connect(sendButton_, &QToolButton::clicked, this, &ChatPanel::send);
    sendBusy_ = new QWidget(box);
    sendBusy_->setFixedSize(32, 32);
    auto *busyLayout = new QHBoxLayout(sendBusy_);
    busyLayout->setContentsMargins(7, 7, 7, 7);
    busyLayout->addWidget(new Spinner(18, sendBusy_, kAccent));
    buttons->addWidget(sendBusy_);
    buttons->addWidget(sendButton_);
    column->addLayout(buttons);
    adjustInputHeight();
    return box;
}

void ChatPanel::adjustInputHeight()
{
    // The box shows two to six lines at the heights they are laid out at: a line of Chinese takes
    // the height of the font its characters come from, more than the box's own font may say.
    QTextLayout sample(QStringLiteral("中"), input_->font());
    sample.beginLayout();
    QTextLine sampleLine = sample.createLine();
    sampleLine.setLeadingIncluded(true);
    sample.endLayout();
    const qreal emptyLine = sampleLine.height();
    std::vector<qreal> lines;
    for (QTextBlock block = input_->document()->begin(); block.isValid(); block = block.next()) {
        const QTextLayout *layout = block.layout();
        const int count = layout ? layout->lineCount() : 0;
        for (int i = 0; i < count; ++i)
            lines.push_back(layout->lineAt(i).height());
        if (count == 0)
            lines.push_back(emptyLine);
    }
    lines.resize(std::min<std::size_t>(lines.size(), 6));
    while (lines.size() < 2)
        lines.push_back(emptyLine);
    qreal text = 2 * input_->document()->documentMargin();
    for (const qreal line : lines)
        text += line;
    // The box counts a line as shown only with a pixel to spare below the margin under it.
    const QMargins frame = input_->contentsMargins();  // the style sheet's border and padding
    input_->setFixedHeight(int(std::ceil(text)) + 1 + frame.top() + frame.bottom());
}

bool ChatPanel::eventFilter(QObject *watched, QEvent *event)
{
    // The style sheet gives the box its font, border and padding when it is polished, after it
    // was built: measured again once the box has taken them.
    if (watched == input_
        && (event->type() == QEvent::Polish || event->type() == QEvent::FontChange
            || event->type() == QEvent::StyleChange))
        QMetaObject::invokeMethod(this, &ChatPanel::adjustInputHeight, Qt::QueuedConnection);
    if (watched == input_ && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (enter && !(key->modifiers() & Qt::ShiftModifier) && !isBusy() && !voiceRecording_) {
            send();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool ChatPanel::isBusy() const
{
    return voiceRecognizing_ || (session_ && (session_->sending || session_->toolBusy || session_->aiSpeaking));
}

void ChatPanel::setVoiceState(bool recording, bool recognizing)
{
    if (recording == voiceRecording_ && recognizing == voiceRecognizing_)
        return;
    voiceRecording_ = recording;
    voiceRecognizing_ = recognizing;
    refreshInput();
}

void ChatPanel::setPeek(bool peek)
{
    if (peek_ == peek)
        return;
    peek_ = peek;
    const bool empty = !session_ || (session_->messages.isEmpty() && !session_->sending);
    scroll_->setVisible(!empty && !peek_);
    emptyHint_->setVisible(empty && !peek_);
}

void ChatPanel::setResultsVisible(bool visible)
{
    if (resultsVisible_ == visible)
        return;
    resultsVisible_ = visible;
    refreshChips();
}

QList<QWidget *> ChatPanel::rowWidgets() const
{
    QList<QWidget *> views;
    for (const Row &row : rows_)
        views << row.view;
    return views;
}

void ChatPanel::refresh()
{
    if (!session_)
        return;
    refreshRows();
    refreshChips();
    refreshInput();
}

QString ChatPanel::rowKey(const ChatMessagePtr &message) const
{
    const QString id = QString::number(quintptr(message.get()), 16);
    if (const auto *text = dynamic_cast<const TextMessage *>(message.get())) {
        const bool speaking = session_->speakingText == text->text;
        return id + (speaking ? QStringLiteral(":s") : QStringLiteral(":q"));
    }
    if (const auto *card = dynamic_cast<const SuggestMessage *>(message.get())) {
        const bool fresh = isCurrent(card->madeAt);
        return id
               + QStringLiteral(":%1%2%3%4%5%6")
                     .arg(fresh)
                     .arg(canPlayFrom(card->madeAt))
                     .arg(session_->sending || session_->toolBusy)
                     .arg(controller_ && controller_->suggestions().empty())
                     .arg(controller_ && controller_->pinnedKey() == card->id)
                     .arg(card->intro && session_->speakingText == card->intro);
    }
    if (const auto *card = dynamic_cast<const EvalMessage *>(message.get())) {
        const bool mapCurrent = isCurrent(card->madeAt) && session_->lastEvalMoveAt == card->madeAt;
        return id
               + QStringLiteral(":%1%2%3")
                     .arg(mapCurrent)
                     .arg(controller_ && controller_->showTerritory())
                     .arg(card->reading && session_->speakingText == card->reading);
    }
    return id;
}

void ChatPanel::refreshRows()
{
    const bool empty = session_->messages.isEmpty() && !session_->sending;
    scroll_->setVisible(!empty && !peek_);
    emptyHint_->setVisible(empty && !peek_);

    std::vector<Row> next;
    next.reserve(session_->messages.size() + 1);
    for (const ChatMessagePtr &message : session_->messages)
        next.push_back({message, rowKey(message), nullptr});
    if (session_->sending)
        next.push_back({nullptr, QStringLiteral("loading:") + session_->hint.value_or(QString()), nullptr});

    // Keep the views whose key did not change, build the others.
    std::vector<Row> old = std::move(rows_);
    for (Row &row : next) {
        for (Row &was : old) {
            if (was.view && was.key == row.key && was.message == row.message) {
                row.view = was.view;
                was.view = nullptr;
                break;
            }
        }
        if (!row.view && row.message)
            row.view = grownBubble(old, row.message);
        if (!row.view)
            row.view =
                row.message ? buildRow(row.message) : buildLoadingBubble(session_->hint.value_or(QString()), false);
    }
    for (Row &was : old) {
        if (was.view) {
            // Out of the panel at once (a click may still be running inside it), deleted later.
            was.view->hide();
            was.view->setParent(nullptr);
            was.view->deleteLater();
        }
    }
    for (int i = 0; i < int(next.size()); ++i) {
        rowsLayout_->removeWidget(next[i].view);
        rowsLayout_->insertWidget(i, next[i].view);
        next[i].view->show();
    }
    rows_ = std::move(next);
}

QWidget *ChatPanel::grownBubble(std::vector<Row> &old, const ChatMessagePtr &message)
{
    // A streaming answer replaces its message once a frame; its bubble grows instead of being
    // built anew.
    const auto *text = dynamic_cast<const TextMessage *>(message.get());
    if (!text)
        return nullptr;
    for (Row &was : old) {
        auto *bubble = qobject_cast<TextBubble *>(was.view);
        if (!bubble || !bubble->continuedBy(*text))
            continue;
        bubble->grow(*text, text->role == ChatRole::assistant ? replayControls(text->text) : nullptr);
        return std::exchange(was.view, nullptr);
    }
    return nullptr;
}

QWidget *ChatPanel::buildRow(const ChatMessagePtr &message)
{
    if (const auto *text = dynamic_cast<const TextMessage *>(message.get()))
        return new TextBubble(*text, text->role == ChatRole::assistant ? replayControls(text->text) : nullptr,
                              rowsHost_);
    if (const auto *loading = dynamic_cast<const ToolLoadingMessage *>(message.get()))
        return buildLoadingBubble(loading->text, true);
    if (auto card = std::dynamic_pointer_cast<const SuggestMessage>(message))
        return buildSuggestCard(card);
    if (auto card = std::dynamic_pointer_cast<const EvalMessage>(message))
        return buildEvalCard(card);
    return new QWidget(rowsHost_);
}

QWidget *ChatPanel::buildLoadingBubble(const QString &text, bool toolStyle)
{
    auto *row = new QWidget(rowsHost_);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto *bubble = new QFrame(row);
    bubble->setObjectName(QStringLiteral("LoadingBubble"));
    bubble->setMaximumWidth(250);
    auto *inside = new QHBoxLayout(bubble);
    inside->setContentsMargins(12, 9, 12, 9);
    inside->setSpacing(8);
    inside->addWidget(new Spinner(14, bubble, kAccent), 0, Qt::AlignTop);
    if (!text.isEmpty() || toolStyle) {
        QLabel *label = wrappedLabel(text, bubble);
        label->setObjectName(QStringLiteral("LoadingText"));
        inside->addWidget(label, 1);
    }
    line->addWidget(bubble);
    line->addStretch(1);
    return row;
}

QWidget *ChatPanel::replayControls(const QString &text)
{
    if (!tts_)
        return nullptr;
    const bool speaking = session_ && session_->speakingText == text;
    QPointer<ChatPanel> self(this);
    return new SpeakControls(
        speaking, pulse_,
        [self, text] {
            if (self)
                toolkit::startDetached(self->speak(text), "朗读");
        },
        [self] {
            if (self)
                self->stopSpeaking();
        });
}

void ChatPanel::refreshInput()
{
    if (!session_)
        return;
    const bool busy = isBusy();
    input_->setReadOnly(false);
    // While the microphone records or the speech is recognised the box shows that and takes no
    // question: the recognised text is sent by itself.
    input_->setEnabled(!busy && !voiceRecording_);
    // Without a microphone button there is nothing to hold: the hint only mentions typing.
    input_->setPlaceholderText(voiceRecording_     ? QStringLiteral("正在录音，松开识别…")
                               : voiceRecognizing_ ? QStringLiteral("识别中…")
                               : busy              ? QStringLiteral("AI 正在回答…")
                               : voiceButton_      ? QStringLiteral("按住话筒说话，或打字问 AI 老师…")
                                                   : QStringLiteral("打字问 AI 老师…"));
    sendBusy_->setVisible(busy);
    sendButton_->setVisible(!busy);
    const bool canSend = !input_->toPlainText().trimmed().isEmpty() && !voiceRecording_;
    sendButton_->setEnabled(canSend);
    sendButton_->setIcon(makeIcon(Icon::enter, theme::Role::onAccent, 16));
    if (busy != lastBusy_) {
        lastBusy_ = busy;
        emit busyChanged(busy);
    }
}

void ChatPanel::scrollToBottom()
{
    QPointer<ChatPanel> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->scroll_->isVisible())
            return;
        QScrollBar *bar = self->scroll_->verticalScrollBar();
        auto *animation = new QPropertyAnimation(bar, "value", self);
        animation->setDuration(220);
        animation->setEasingCurve(QEasingCurve::OutCubic);
        animation->setStartValue(bar->value());
        animation->setEndValue(bar->maximum());
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

void ChatPanel::onControllerChanged()
{
    if (!controller_ || !session_ || !controller_->game())
        return;
    const int n = int(controller_->game()->moves().size());
    if (lastMoveCount_ && *lastMoveCount_ != n && session_->aiSpeaking) {
        // A move played or taken back while the coach reads aloud silences it.
        if (tts_)
            toolkit::startDetached(tts_->stop(), "停止朗读");
        session_->claimSpeaking();
        session_->speakingText.reset();
        session_->aiSpeaking = false;
        pulseRun(false);
    }
    lastMoveCount_ = n;
    refresh();
}

void ChatPanel::send()
{
    if (!session_ || session_->input.trimmed().isEmpty() || session_->sending)
        return;
    toolkit::startDetached(askQuestionAndSignalEnd(), "AI 对话");
}

bool ChatPanel::handleAiError(const std::exception_ptr &error)
{
    if (!isVisible() || !isLoginRequired(error))
        return false;
    openLogin(QStringLiteral("登录后即可使用 AI 功能"));
    return true;
}

void ChatPanel::openLogin(const QString &hint)
{
    toolkit::startDetached(DeviceService::instance().reportEvent(QStringLiteral("login_open")), "login_open 上报");
    auto run = [](QPointer<ChatPanel> self, QString text) -> QCoro::Task<> { co_await showLoginDialog(self, text); };
    toolkit::startDetached(run(this, hint), "登录");
}

ChatPanel::Held ChatPanel::hold()
{
    return {this, session_, controller_, llm_, tts_, onReply_, onToolResult_};
}

// One question on its way: what it holds across its waits, the busy flags it owns and how far its
// answer has come. It lives in the asking coroutine's frame; its steps run while the panel may
// already be gone.
struct ChatPanel::QuestionRun {
    Held held;
    QString question;
    std::shared_ptr<TextMessage> questionBubble;
    int sendToken = 0;
    int speakToken = 0;  // while the answer is read aloud as it comes
    toolkit::Generation::Token generation;
    std::shared_ptr<SpeechQueue> queue;  // reads the answer aloud as it comes; null when not
    qsizetype spokenUpTo = 0;
    ChatMessagePtr replyBubble;
    qint64 lastScroll = 0;

    bool current() const { return held.session && !generation.stale(); }
    void postQuestion();
    void releaseFlags();
    void showAnswerSoFar(const QString &text);
    void scrollNowAndThen();
    void readAloudSoFar(const QString &text);
    QCoro::Task<bool> streamAnswer(LiveReply &live, const QList<ChatTurn> &history);
    QCoro::Task<> finishAnswer(const LiveReply &live);
    bool showFailure(const std::exception_ptr &error, LiveReply &live);
    QCoro::Task<> signInAndAskAgain();
};

namespace {

// The conversation as the model reads it: every item but the loading cards, the player's questions
// as the user's turns and everything else as the assistant's.
QList<ChatTurn> turnsOf(const QList<ChatMessagePtr> &messages)
{
    QList<ChatTurn> turns;
    for (const ChatMessagePtr &m : messages) {
        if (dynamic_cast<const ToolLoadingMessage *>(m.get()))
            continue;
        const auto *text = dynamic_cast<const TextMessage *>(m.get());
        turns.append({text && text->role == ChatRole::user ? ChatTurnRole::user : ChatTurnRole::assistant,
                      m->toTurnText()});
    }
    return turns;
}

}  // namespace

// The question goes into the conversation and out of the box, and the send claims `sending`.
void ChatPanel::QuestionRun::postQuestion()
{
    const QPointer<ChatSession> &session = held.session;
    toolkit::startDetached(DeviceService::instance().reportEvent(QStringLiteral("ai_chat")), "ai_chat 上报");
    questionBubble = std::make_shared<TextMessage>(ChatRole::user, question);
    sendToken = session->claimSending();
    session->mutate([&] {
        session->messages.append(questionBubble);
        session->input.clear();
        session->sending = true;
    });
    emit session->inputReplaced();
    held.panel->scrollToBottom();
}

// Clears the flags this send still owns.
void ChatPanel::QuestionRun::releaseFlags()
{
    const QPointer<ChatSession> &session = held.session;
    if (!session)
        return;
    session->mutate([&] {
        if (session->ownsSending(sendToken))
            session->sending = false;
        if (speakToken && session->ownsSpeaking(speakToken)) {
            session->aiSpeaking = false;
            session->speakingText.reset();
        }
    });
}

// The answer so far, shown at most once a frame: its bubble, the flags, the scroll, speech.
void ChatPanel::QuestionRun::showAnswerSoFar(const QString &text)
{
    const QPointer<ChatSession> &session = held.session;
    if (!current())
        return;
    const auto bubble = std::make_shared<TextMessage>(ChatRole::assistant, text);
    session->mutate([&] {
        if (!session->replace(replyBubble.get(), bubble)) {
            session->messages.append(bubble);
            if (session->ownsSending(sendToken))
                session->sending = false;
            if (queue) {
                speakToken = session->claimSpeaking();
                session->aiSpeaking = true;
            }
        }
        replyBubble = bubble;
        if (queue && session->ownsSpeaking(speakToken))
            session->speakingText = text;
    });
    if (queue && held.panel && session->ownsSpeaking(speakToken))
        held.panel->pulseRun(true);
    scrollNowAndThen();
    readAloudSoFar(text);
}

// Follows the growing answer down, at most every 150 ms.
void ChatPanel::QuestionRun::scrollNowAndThen()
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (held.panel && now - lastScroll > 150) {
        lastScroll = now;
        held.panel->scrollToBottom();
    }
}

// Hands the reading the sentences of the answer that are complete and not yet spoken.
void ChatPanel::QuestionRun::readAloudSoFar(const QString &text)
{
    if (!queue)
        return;
    const SpeechCut cut = cutSpeechPieces(text, spokenUpTo);
    for (const QString &p : cut.pieces)
        queue->add(p);
    spokenUpTo = cut.spokenUpTo;
}

// Asks the model with the board's context and the question's brief and streams the answer into
// `live`. False when the send ended before (the controller or the model went; the flags are
// released).
QCoro::Task<bool> ChatPanel::QuestionRun::streamAnswer(LiveReply &live, const QList<ChatTurn> &history)
{
    const QPointer<ChatSession> &session = held.session;
    if (!held.controller || !held.llm) {
        releaseFlags();
        co_return false;
    }
    const QString context = chat_context::boardContext(*held.controller);
    const std::optional<QString> tools = chat_context::toolContext(*session);
    const std::optional<QString> facts = co_await chat_context::brief(held.controller, session, question);
    if (!held.llm || !session) {
        releaseFlags();
        co_return false;
    }
    const LlmDelta pump = [this, &live](const QString &piece) {
        if (current())
            live.add(piece);
    };
    co_await held.llm->chatStream(context, facts, history, pump, tools);
    live.flush();
    co_return true;
}

// The answer has come whole: its rest is read aloud, the reply handed on, and the flags released
// once the reading has ended.
QCoro::Task<> ChatPanel::QuestionRun::finishAnswer(const LiveReply &live)
{
    const QPointer<ChatSession> &session = held.session;
    const QString &buffer = live.text();
    const QString rest = buffer.mid(spokenUpTo).trimmed();
    if (queue && !rest.isEmpty())
        queue->add(rest);
    const QString reply = buffer.trimmed();
    if (!current() || reply.isEmpty()) {
        if (queue)
            queue->done();
        releaseFlags();
        co_return;
    }
    if (held.onReply)
        held.onReply(reply);
    if (queue) {
        queue->done();
        try {
            co_await queue->finished();
        } catch (...) {}
    }
    if (session && speakToken && session->ownsSpeaking(speakToken) && session->speakingText != live.text())
        speakToken = 0;  // another text is shown as spoken now; leave it
    releaseFlags();
    if (held.panel)
        held.panel->pulseRun(false);
}

// A failed send: what came before the failure stays above it. A failure that wants a sign-in while
// the panel is shown takes the question back out of the conversation (answers true); any other is
// told in the conversation.
bool ChatPanel::QuestionRun::showFailure(const std::exception_ptr &error, LiveReply &live)
{
    const QPointer<ChatSession> &session = held.session;
    live.flush();
    if (queue)
        queue->done();
    if (!session)
        return false;
    if (generation.stale()) {
        releaseFlags();
        return false;
    }
    if (speakToken && session->ownsSpeaking(speakToken))
        session->mutate([&] {
            session->aiSpeaking = false;
            session->speakingText.reset();
        });
    if (held.panel && held.panel->isVisible() && isLoginRequired(error)) {
        session->mutate([&] {
            const qsizetype at = session->indexOf(questionBubble.get());
            if (at >= 0)
                session->messages.removeAt(at);
            if (session->ownsSending(sendToken))
                session->sending = false;
        });
        return true;
    }
    session->mutate([&] {
        session->messages.append(std::make_shared<TextMessage>(ChatRole::assistant,
                                                               QStringLiteral("（出错了）") + errorTextOf(error)));
        if (session->ownsSending(sendToken))
            session->sending = false;
    });
    if (held.panel)
        held.panel->scrollToBottom();
    return false;
}

// The question goes back into the box; after a sign-in it is asked again.
QCoro::Task<> ChatPanel::QuestionRun::signInAndAskAgain()
{
    toolkit::startDetached(DeviceService::instance().reportEvent(QStringLiteral("login_open")), "login_open 上报");
    const QString hint = QStringLiteral("登录后即可使用 AI 功能");
    const bool signedIn = co_await showLoginDialog(held.panel, hint);
    if (!held.panel || !held.session)
        co_return;
    held.session->input = question;
    emit held.session->inputReplaced();
    if (signedIn)
        held.panel->send();
}

QCoro::Task<> ChatPanel::askQuestionAndSignalEnd()
{
    QPointer<ChatPanel> self(this);
    co_await askQuestion();
    if (self)
        emit self->sendEnded();
}

QCoro::Task<> ChatPanel::askQuestion()
{
    // Everything the send needs after a wait is held in `run`: the panel may go while it runs.
    QuestionRun run;
    run.held = hold();
    run.question = session_->input.trimmed();
    if (run.question.isEmpty() || session_->sending)
        co_return;
    run.postQuestion();
    const QList<ChatTurn> history = turnsOf(session_->messages);

    const bool autoSpeak = co_await confirmAutoSpeak();
    if (!run.held.panel || !run.held.session) {
        // The panel went while the read-aloud question was open: the send ends without a reply,
        // and its flag does not stay behind.
        run.releaseFlags();
        co_return;
    }
    run.queue = autoSpeak && run.held.tts ? run.held.tts->startQueue() : nullptr;
    run.generation = run.held.session->generation.take();
    LiveReply live([&run](const QString &text) { run.showAnswerSoFar(text); });

    bool signInWanted = false;
    try {
        if (co_await run.streamAnswer(live, history))
            co_await run.finishAnswer(live);
    } catch (...) {
        signInWanted = run.showFailure(std::current_exception(), live);
    }
    if (signInWanted)
        co_await run.signInAndAskAgain();
}
