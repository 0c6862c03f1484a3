/*
 * Builds the chat column's widgets and redraws them from the ChatSession whenever that session or
 * the game controller reports a change. Typed text goes from the box into the session's `input`,
 * send() starts a detached coroutine that works from it, and what it writes into the session comes
 * back through refresh() as rows, chips and input state. Rows are compared by key, so an unchanged
 * message keeps its widget and a streaming answer grows in place. The constructor creates the
 * widgets before it connects signals or refreshes, because the handlers use them without null
 * checks.
 */
#include "ui/chat/chat_panel.h"

#include "controller/game_controller.h"
#include "services/backend/api_exceptions.h"
#include "services/backend/user_facing_error.h"
#include "services/device/device_service.h"
#include "services/llm/llm_service.h"
#include "services/speech/tts_service.h"
#include "toolkit/tasks.h"
#include "ui/account/login_dialog.h"
#include "ui/chat/chat_session.h"
#include "ui/chat/text_bubble.h"
#include "ui/chat/wrapped_label.h"
#include "ui/kit/icons.h"
#include "ui/kit/speak_controls.h"
#include "ui/kit/spinner.h"
#include "ui/kit/style_sheet.h"
#include "ui/kit/theme.h"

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

// An answer the coach gave, which its bubble offers to read aloud.
bool speakable(const TextMessage &text)
{
    return text.role == ChatRole::assistant && text.readAloud;
}

}  // namespace

QString errorTextOf(const std::exception_ptr &error)
{
    // Rethrowing is how the exception behind the pointer is reached. The pointer must hold one:
    // rethrowing a null `exception_ptr` is undefined behaviour.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return failureText(e);
    } catch (...) {
        return QStringLiteral("未知错误");
    }
}

bool isLoginRequired(const std::exception_ptr &error)
{
    // The handlers do the type test: an AuthRequiredException, or a type derived from it, gives
    // true, and whatever else is thrown gives false instead of escaping.
    try {
        std::rethrow_exception(error);
    } catch (const AuthRequiredException &) {
        return true;
    } catch (...) {
        return false;
    }
}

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
    // No stop of Tab of its own (it would show nothing): Tab goes to the cards' controls inside.
    scroll_->setFocusPolicy(Qt::NoFocus);
    rowsHost_ = new QWidget(scroll_);
    rowsHost_->setObjectName(QStringLiteral("ChatRows"));
    rowsLayout_ = new QVBoxLayout(rowsHost_);
    rowsLayout_->setContentsMargins(0, 0, 6, 0);
    rowsLayout_->setSpacing(8);
    // The stretch stays the last item, because refreshRows() inserts the rows at indexes from 0
    // up. It takes the spare height, which keeps a short conversation at the top.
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
    // The conversation and the hint have the same stretch, and refreshRows() shows at most one of
    // them, so the visible one fills the space between header and chips.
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

    // One run takes the value from 0.35 to 1.0 in 900 ms. The `finished` handler turns the
    // direction round and starts again, so a full swing lasts 1800 ms and goes on until stop() is
    // called; stopping in mid-run emits no `finished`. The one animation is shared by the
    // read-aloud controls that replayControls() builds.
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
            // setPlainText() fires `textChanged`, whose handler copies the box back into the
            // session. The flag suppresses that copy while the text travels the other way; the
            // height and the send button are still updated.
            syncingInput_ = true;
            input_->setPlainText(session_->input);
            input_->moveCursor(QTextCursor::End);
            syncingInput_ = false;
        });
        input_->setPlainText(session_->input);
    }
    // Gives onControllerChanged() a count to compare with. Were it left empty, the first move
    // after the panel opens would not be noticed as a change and would not silence a reading.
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
    // The replaced service has to be disconnected first, or its speech would go on driving this
    // panel's onSpeakingChanged().
    if (tts_)
        disconnect(&tts_->speaking(), nullptr, this, nullptr);
    tts_ = tts;
    if (tts_)
        connect(&tts_->speaking(), &toolkit::ChangeNotifier::changed, this, &ChatPanel::onSpeakingChanged);
    // The bubbles gain or lose their read-aloud controls.
    for (Row &row : rows_)
        row.key.clear();
    // A key from rowKey() is never empty, so the cleared rows cannot be kept as they are:
    // refreshRows() grows or rebuilds them, and replayControls() then sees the new service.
    refresh();
    // Speech may already be running when the service is handed over. No change signal would
    // announce it, so the pulse is started here.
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
    // The panel owns the button it was given, so a replaced one is deleted, but only back in the
    // event loop, in case one of its own handlers is still running. Passing null just removes the
    // button.
    if (voiceButton_)
        voiceButton_->deleteLater();
    voiceButton_ = button;
    if (voiceButton_) {
        voiceButton_->setParent(sendButton_->parentWidget());
        // Before the busy ring and the send button: stretch, voice, ring, send.
        inputButtons_->insertWidget(1, voiceButton_);
    }
    // The placeholder mentions the microphone only when there is a button, so it has to be chosen
    // again.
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
        // Reparenting makes the header the owner, so the widget passed in is destroyed with the
        // panel.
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
    // Tab moves on to the next control instead of typing a tab character into the question.
    input_->setTabChangesFocus(true);
    input_->installEventFilter(this);
    // Runs on each edit, typed or set by code. Storing the draft in the session lets it outlive
    // the panel. refreshInput() touches the send button and the busy ring created further down, so
    // no text may be set in the box before this method has finished.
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
    // Has the send button's 32 by 32 size, so swapping the two does not shift the row. The 7 pixel
    // margins leave 32 - 14 = 18 pixels, exactly the spinner.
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
    // Lays out one sample character to learn the height of a line that holds no text yet. It
    // serves for blocks without a layout and for filling up to the two-line minimum.
    sample.beginLayout();
    QTextLine sampleLine = sample.createLine();
    sampleLine.setLeadingIncluded(true);
    sample.endLayout();
    const qreal emptyLine = sampleLine.height();
    // Holds one height per visual line, so a paragraph wrapped into three lines counts three
    // times. A block that is not laid out yet counts as one empty line.
    std::vector<qreal> lines;
    for (QTextBlock block = input_->document()->begin(); block.isValid(); block = block.next()) {
        const QTextLayout *layout = block.layout();
        const int count = layout ? layout->lineCount() : 0;
        for (int i = 0; i < count; ++i)
            lines.push_back(layout->lineAt(i).height());
        if (count == 0)
            lines.push_back(emptyLine);
    }
    // Only the first six heights count; a longer question scrolls inside the box. The `min` keeps
    // resize() from padding a short list with zero heights, which would stop the loop below from
    // adding proper lines.
    lines.resize(std::min<std::size_t>(lines.size(), 6));
    while (lines.size() < 2)
        lines.push_back(emptyLine);
    qreal text = 2 * input_->document()->documentMargin();
    for (const qreal line : lines)
        text += line;
    // The box counts a line as shown only with a pixel to spare below the margin under it.
    const QMargins frame = input_->contentsMargins();  // the style sheet's border and padding
    // With a document margin of 4 and two lines of 19.6, the text needs 8 + 39.2 = 47.2, rounded
    // up to 48. The spare pixel makes 49, and the frame's top and bottom are added to that.
    input_->setFixedHeight(int(std::ceil(text)) + 1 + frame.top() + frame.bottom());
}

// A filter sees an event before the box handles it, which is why the new measurement is queued and
// not made on the spot.
bool ChatPanel::eventFilter(QObject *watched, QEvent *event)
{
    // The style sheet gives the box its font, border and padding when it is polished, after it
    // was built: measured again once the box has taken them.
    if (watched == input_
        && (event->type() == QEvent::Polish || event->type() == QEvent::FontChange
            || event->type() == QEvent::StyleChange))
        QMetaObject::invokeMethod(this, &ChatPanel::adjustInputHeight, Qt::QueuedConnection);
    // Returning true swallows the key, so Enter sends without also adding a line break.
    // Shift+Enter falls through to the box and does break the line, as does Enter on the keypad or
    // main keys when sending is held back.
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
    // Recording is deliberately absent: while the player still speaks the panel is not busy, and
    // the places that must wait for it test `voiceRecording_` themselves. Without a session only
    // speech recognition counts.
    return voiceRecognizing_ || (session_ && (session_->sending || session_->toolBusy || session_->aiSpeaking));
}

void ChatPanel::setVoiceState(bool recording, bool recognizing)
{
    if (recording == voiceRecording_ && recognizing == voiceRecognizing_)
        return;
    voiceRecording_ = recording;
    voiceRecognizing_ = recognizing;
    // Starting or ending recognition changes isBusy(), so this call may also emit busyChanged().
    refreshInput();
}

void ChatPanel::setPeek(bool peek)
{
    if (peek_ == peek)
        return;
    peek_ = peek;
    // The same rule as in refreshRows(), which also respects `peek_`, so a message that arrives
    // while the drawer is shut does not bring the conversation into view. The two must stay in
    // agreement.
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
    // The key names the message object and the outside state its view was drawn from. A card or
    // bubble that starts to show something new needs it in the key, or refreshRows() keeps the
    // outdated view. The address is dependable because a row holds its message, so it cannot be
    // reused while the row exists.
    QString id = QString::number(quintptr(message.get()), 16);
    if (const auto *text = dynamic_cast<const TextMessage *>(message.get())) {
        // Speech is matched by text, not by message, so two answers with identical wording both
        // count as being read.
        const bool speaking = session_->speakingText == text->text;
        return id + (speaking ? QStringLiteral(":s") : QStringLiteral(":q"));
    }
    if (const auto *card = dynamic_cast<const SuggestMessage *>(message.get())) {
        // Each condition adds a 1 or 0 after the address. A card that is current and playable,
        // with suggestions on the board and nothing else going on, ends in ":110000"; starting a
        // send makes that ":111000", and the card is rebuilt.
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
        // Being made at the present position is not enough: the session's latest evaluation must
        // also carry this card's mark.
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
    // The waiting bubble has no message, which sets it apart from the other rows. Its hint is part
    // of the key, so a new hint replaces the bubble.
    if (session_->sending)
        next.push_back({nullptr, QStringLiteral("loading:") + session_->hint.value_or(QString()), nullptr});

    // Keep the views whose key did not change, build the others.
    std::vector<Row> old = std::move(rows_);
    bool built = false;
    for (Row &row : next) {
        // A view that is taken over is cleared from the old row, so it can neither be used twice
        // nor be deleted with the leftovers below.
        for (Row &was : old) {
            if (was.view && was.key == row.key && was.message == row.message) {
                row.view = was.view;
                was.view = nullptr;
                break;
            }
        }
        // Growing is tried only after an exact match has failed, and building only after both. A
        // row therefore has a view by the end of this pass, as the placement loop requires.
        if (!row.view && row.message)
            row.view = grownBubble(old, row.message);
        if (!row.view) {
            row.view =
                row.message ? buildRow(row.message) : buildLoadingBubble(session_->hint.value_or(QString()), false);
            built = true;
        }
    }
    for (Row &was : old) {
        if (was.view) {
            // Out of the panel at once (a click may still be running inside it), deleted later.
            was.view->hide();
            was.view->setParent(nullptr);
            was.view->deleteLater();
        }
    }
    // Puts the views in message order ahead of the trailing stretch. If A, B becomes B, C, then A
    // has already left the layout with its parent, B moves to 0 and C goes in at 1. show() is
    // needed because a child added to a visible parent starts hidden.
    for (int i = 0; i < int(next.size()); ++i) {
        rowsLayout_->removeWidget(next[i].view);
        rowsLayout_->insertWidget(i, next[i].view);
        next[i].view->show();
    }
    rows_ = std::move(next);
    if (built)
        orderRowStops();
}

// A row built after the panel joins the window's chain of Tab at its end, after the input box
// and everything else on the page: its controls are put back where the row sits, after what
// precedes the messages and before the chips under them.
void ChatPanel::orderRowStops()
{
    auto isStop = [](const QWidget *w) { return (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus; };
    // Walks backwards from the first chip to the nearest Tab stop that is neither in the messages
    // nor an ancestor of the panel. The focus chain is a ring, so coming back to the chip means
    // there is no such stop, and the order is left alone.
    QWidget *anchor = suggestChip_->previousInFocusChain();
    while (anchor != suggestChip_ && (rowsHost_->isAncestorOf(anchor) || !isStop(anchor) || anchor->isAncestorOf(this)))
        anchor = anchor->previousInFocusChain();
    if (anchor == suggestChip_)
        return;
    for (const Row &row : rows_) {
        // A row's stops are collected before any is moved, because setTabOrder() relinks the very
        // chain this loop is walking.
        QList<QWidget *> stops;
        if (isStop(row.view))
            stops << row.view;
        for (QWidget *w = row.view->nextInFocusChain(); w != row.view && row.view->isAncestorOf(w);
             w = w->nextInFocusChain())
            if (isStop(w))
                stops << w;
        for (QWidget *stop : std::as_const(stops)) {
            // Each stop becomes the anchor for the next. With anchor H and rows holding X and Y,
            // the order becomes H, X, Y, then the chip.
            QWidget::setTabOrder(anchor, stop);
            anchor = stop;
        }
    }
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
        // The controls are made anew because they carry a copy of the text to read; the old ones
        // would read the shorter answer.
        bubble->grow(*text, speakable(*text) ? replayControls(text->text) : nullptr);
        // Clearing the old row's pointer hands the bubble over. Otherwise refreshRows() would
        // delete it as a leftover.
        return std::exchange(was.view, nullptr);
    }
    return nullptr;
}

QWidget *ChatPanel::buildRow(const ChatMessagePtr &message)
{
    if (const auto *text = dynamic_cast<const TextMessage *>(message.get()))
        return new TextBubble(*text, speakable(*text) ? replayControls(text->text) : nullptr, rowsHost_);
    if (const auto *loading = dynamic_cast<const ToolLoadingMessage *>(message.get()))
        return buildLoadingBubble(loading->text, true, loading->leavable);
    if (auto card = std::dynamic_pointer_cast<const SuggestMessage>(message))
        return buildSuggestCard(card);
    if (auto card = std::dynamic_pointer_cast<const EvalMessage>(message))
        return buildEvalCard(card);
    // A message of another type still gets an empty widget, since refreshRows() uses a row's view
    // without checking for null.
    return new QWidget(rowsHost_);
}

QWidget *ChatPanel::buildLoadingBubble(const QString &text, bool toolStyle, bool leavable)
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
    // A send without a hint shows the spinner alone, while a tool's bubble has a label even when
    // its text is empty.
    if (!text.isEmpty() || toolStyle) {
        QLabel *label = wrappedLabel(text, bubble);
        label->setObjectName(QStringLiteral("LoadingText"));
        inside->addWidget(label, 1);
    }
    if (leavable) {
        // The engine's answer may be long in coming (a stuck driver): the player need not wait.
        auto *leave = new QPushButton(QStringLiteral("取消"), bubble);
        leave->setObjectName(QStringLiteral("LoadingLeave"));
        theme::setLook(leave, "text");
        leave->setCursor(Qt::PointingHandCursor);
        // The click only tells the controller to give up the request; the bubble goes when the
        // session's messages change. The controller is checked at the click because it may be gone
        // by then.
        connect(leave, &QPushButton::clicked, this, [this] {
            if (controller_)
                controller_->leavePositionRequest();
        });
        inside->addWidget(leave, 0, Qt::AlignVCenter);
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
    // refreshRows() detaches old views and deletes them later, so a control can briefly outlive
    // the panel. The callbacks therefore check a guarded pointer, and hold the text by value.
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
    // isBusy() includes recognition, so the placeholder has to test recording and recognition
    // before `busy`, or their own wording would never appear.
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
    // Text made only of spaces or line breaks does not enable the button, in line with the test in
    // send().
    const bool canSend = !input_->toPlainText().trimmed().isEmpty() && !voiceRecording_;
    sendButton_->setEnabled(canSend);
    sendButton_->setIcon(makeIcon(Icon::enter, theme::Role::onAccent, 16));
    // The signal goes out only when the state flips. The new value is stored first, so a slot that
    // leads back into this method does not emit it a second time.
    if (busy != lastBusy_) {
        lastBusy_ = busy;
        emit busyChanged(busy);
    }
}

void ChatPanel::scrollToBottom()
{
    QPointer<ChatPanel> self(this);
    // Waits for the event loop, so that rows just added can be laid out and the scroll bar's
    // maximum takes them in. The panel may be hidden or gone by then.
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->scroll_->isVisible())
            return;
        QScrollBar *bar = self->scroll_->verticalScrollBar();
        auto *animation = new QPropertyAnimation(bar, "value", self);
        animation->setDuration(220);
        animation->setEasingCurve(QEasingCurve::OutCubic);
        animation->setStartValue(bar->value());
        // The target is fixed when the animation starts, so content that arrives during its 220 ms
        // is not followed.
        animation->setEndValue(bar->maximum());
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

void ChatPanel::onControllerChanged()
{
    if (!controller_ || !session_ || !controller_->game())
        return;
    const int n = int(controller_->game()->moves().size());
    // Other controller changes arrive here too, so the counts decide: 12 to 13 or 12 to 11
    // silences the coach, 12 to 12 only refreshes.
    if (lastMoveCount_ && *lastMoveCount_ != n && session_->aiSpeaking) {
        // A move played or taken back while the coach reads aloud silences it.
        if (tts_)
            toolkit::startDetached(tts_->stop(), "停止朗读");
        // Makes this the latest owner of the speaking state, so the interrupted reading, which may
        // end later, no longer clears flags that could belong to a newer one.
        session_->claimSpeaking();
        session_->speakingText.reset();
        session_->aiSpeaking = false;
        pulseRun(false);
    }
    // Stored after the comparison above, which needs the previous count.
    lastMoveCount_ = n;
    refresh();
}

void ChatPanel::send()
{
    // Tests the session's text, which the box's handler keeps up to date. Blank text does nothing,
    // and neither does a second call while a question is under way.
    if (!session_ || session_->input.trimmed().isEmpty() || session_->sending)
        return;
    toolkit::startDetached(askQuestionAndSignalEnd(), "AI 对话");
}

bool ChatPanel::handleAiError(const std::exception_ptr &error)
{
    // When the panel is hidden, no dialog is opened and the answer is false, which leaves the
    // failure for the caller to show.
    if (!isVisible() || !isLoginRequired(error))
        return false;
    openLogin(QStringLiteral("登录后即可使用 AI 功能"));
    return true;
}

void ChatPanel::openLogin(const QString &hint)
{
    toolkit::startDetached(DeviceService::instance().reportEvent(QStringLiteral("login_open")), "login_open 上报");
    openLoginDialog(this, hint);
}

ChatPanel::Held ChatPanel::hold()
{
    // The values follow the field order of Held, so the two must be changed together. This is a
    // snapshot: a service set later does not reach work already started, the guarded pointers turn
    // null when their objects are deleted, and the copied callbacks remain callable after the
    // panel is gone.
    return {this, session_, controller_, llm_, tts_, onReply_, onToolResult_};
}
