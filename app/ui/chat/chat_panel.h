#pragma once
// The coach chat in the game screen's right column: the conversation, the tool chips ("AI 支招",
// "形势判断") with their result cards, and the question box. A question travels to the language
// model with the game's context; the answer streams into its bubble piece by piece.
//
// The conversation lives in the screen's ChatSession, which outlives the panel: a send or a tool
// run that is under way when the panel goes keeps writing into the session, and only its steps
// that need the panel (scrolling, dialogs) check that the panel still exists. Late work is
// dropped by the session's generation; busy flags are cleared only by their latest owner.

#include "toolkit/generation.h"
#include "ui/chat/chat_messages.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <exception>
#include <functional>
#include <optional>
#include <vector>

class ChatSession;
class GameController;
class LlmService;
class QHBoxLayout;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class QVariantAnimation;
class TtsService;

// The text of a failure as the conversation shows it: a user-facing error's message alone.
QString errorTextOf(const std::exception_ptr &error);
// Whether a failure is the backend asking the player to sign in first.
bool isLoginRequired(const std::exception_ptr &error);

class ChatPanel : public QWidget {
    Q_OBJECT
public:
    ChatPanel(GameController *controller, LlmService *llm, ChatSession *session,
              std::function<void(const QString &reply)> onReply, std::function<void(ToolResultFocus)> onToolResult,
              QWidget *titleTrailing = nullptr, QWidget *parent = nullptr);
    ~ChatPanel() override;

    // Reading aloud. Without a speech service nothing is read aloud and the bubbles carry no
    // read-aloud controls.
    void setTtsService(TtsService *tts);
    TtsService *ttsService() const;

    // The microphone button's place in the input row, left of the send button (the panel owns it
    // from then on). It follows busyChanged() to disable itself while the coach is busy.
    void setVoiceButton(QWidget *button);
    // A question is on its way, a tool waits for the engine, the coach reads aloud or spoken words
    // are being recognised.
    bool isBusy() const;
    // The microphone's state: the input box shows it and takes no question meanwhile.
    void setVoiceState(bool recording, bool recognizing);

    // Whether the results on the board can be seen (false while the panel sits in a closed drawer).
    void setResultsVisible(bool visible);
    // In the shut portrait drawer only the header, the tool chips and the input row fit: the
    // conversation waits until the drawer opens.
    void setPeek(bool peek);

    // Sends the question in the input box (Enter, the send button).
    void send();
    // The tool chips' actions.
    void runSuggest();
    void runEval();

    // A login-required failure while the panel is shown: reports "login_open" and opens the login
    // dialog without waiting for it. Answers whether it handled the error.
    bool handleAiError(const std::exception_ptr &error);
    // Reports "login_open" and opens the login dialog with the hint, without waiting for it.
    void openLogin(const QString &hint);

    // For tests and the screenshot tool: the views a user acts on.
    QPlainTextEdit *inputBox() const { return input_; }
    QPushButton *suggestChip() const { return suggestChip_; }
    QPushButton *evalChip() const { return evalChip_; }
    QScrollArea *conversationView() const { return scroll_; }
    // The row views of the conversation, in display order (the loading bubble last, while shown).
    QList<QWidget *> rowWidgets() const;

signals:
    // A send has ended, whatever became of it (a reply, a failure, dropped by a reset).
    void sendEnded();
    // isBusy() changed.
    void busyChanged(bool busy);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Row {
        ChatMessagePtr message;  // null for the loading bubble of a send
        QString key;             // what the row view was built from
        QWidget *view = nullptr;
    };

    // Views.
    QWidget *buildHeader(QWidget *titleTrailing);
    QWidget *buildInputRow();
    void refresh();
    void refreshRows();
    void orderRowStops();
    void refreshChips();
    void refreshInput();
    QString rowKey(const ChatMessagePtr &message) const;
    QWidget *buildRow(const ChatMessagePtr &message);
    // The bubble of an old row that the message continues, grown to it (taken out of `old`).
    QWidget *grownBubble(std::vector<Row> &old, const ChatMessagePtr &message);
    QWidget *buildLoadingBubble(const QString &text, bool toolStyle, bool leavable = false);
    QWidget *buildSuggestCard(const std::shared_ptr<const SuggestMessage> &card);
    // The suggest card's title button: mark the points on the board, or pin them once the game moved on.
    QPushButton *suggestMarkButton(const std::shared_ptr<const SuggestMessage> &card, bool current, QWidget *parent);
    // One suggested point of the card: its rank, place and winrate, and the row of what to do with it.
    QWidget *suggestItemView(const std::shared_ptr<const SuggestMessage> &card, const SuggestItem &item, bool current,
                             bool canPlay, QWidget *parent);
    QWidget *buildEvalCard(const std::shared_ptr<const EvalMessage> &card);
    QWidget *replayControls(const QString &text);
    void scrollToBottom();
    void adjustInputHeight();

    // Reactions.
    void onControllerChanged();
    void onSpeakingChanged();

    // What a send, a tool run or a reading uses after a wait, each checked before use: the panel
    // may go while the work sleeps, and so may the session and the services.
    struct Held {
        QPointer<ChatPanel> panel;
        QPointer<ChatSession> session;
        QPointer<GameController> controller;
        QPointer<LlmService> llm;
        QPointer<TtsService> tts;
        std::function<void(const QString &)> onReply;
        std::function<void(ToolResultFocus)> onToolResult;
    };
    Held hold();

    // Asking the coach the question in the box: askQuestion() posts it and streams the answer in;
    // askQuestionAndSignalEnd() is that, then sendEnded() whatever became of it.
    QCoro::Task<> askQuestionAndSignalEnd();
    QCoro::Task<> askQuestion();
    // One question on its way (chat_panel.cpp).
    struct QuestionRun;

    // Reading aloud.
    // Whether this answer is read aloud (the auto-read preference, asked once where it is due).
    QCoro::Task<bool> confirmAutoSpeak();
    QCoro::Task<> speak(QString text);
    // Reads an explanation aloud when reading aloud is on and the panel is still shown.
    QCoro::Task<> speakAuto(QString text);
    void stopSpeaking();
    void pulseRun(bool on);

    // Tools.
    bool hasFreshResult(const std::optional<PositionMark> &mark) const;
    // A tool's first step: stops a reading aloud; when the tool's card for this position is already
    // in the chat, points the player at it and answers true (nothing to run).
    bool pointsAtFreshResult(const std::optional<PositionMark> &mark);
    bool isCurrent(const PositionMark &madeAt) const;
    bool canPlayFrom(const PositionMark &madeAt) const;
    QCoro::Task<> suggestTask();
    QCoro::Task<> evalTask();
    QCoro::Task<> explainTask(std::shared_ptr<const SuggestMessage> card, SuggestItem item);
    // An explanation that failed: its message in the session, unless the panel answered the error
    // itself or a newer request made it worthless. Static: the panel may be gone by then.
    static void showExplainFailure(const Held &held, const toolkit::Generation::Token &token, bool current,
                                   const std::exception_ptr &error);
    // Runs a tool's engine request (a GameController member) behind a loading card. Whether its
    // result may be shown: not when the chat was reset or the game went away meanwhile, nor when
    // `hasResult` finds nothing (then the request's own new error, or else `nothingText`, stands
    // in the chat).
    QCoro::Task<bool> runToolRequest(QString loadingText, QCoro::Task<> (GameController::*request)(),
                                     std::function<bool()> hasResult, QString nothingText);
    // Streams the model's reading (`ask` given the piece handler starts it) into a tool card, then
    // reads the whole reply aloud; a failure marks the card. A reset of the chat in between
    // (another generation) leaves the card alone.
    template <typename Card, typename Ask>
    static QCoro::Task<> streamIntoCard(QPointer<ChatPanel> self, QPointer<ChatSession> session,
                                        toolkit::Generation::Token generation, std::shared_ptr<Card> card, Ask ask);
    void withSpeechStopped(const std::function<void()> &action);
    void showVariation(const SuggestMessage &card, const SuggestItem &item);

    QPointer<GameController> controller_;
    QPointer<LlmService> llm_;
    QPointer<TtsService> tts_;
    QPointer<ChatSession> session_;
    std::function<void(const QString &)> onReply_;
    std::function<void(ToolResultFocus)> onToolResult_;
    bool resultsVisible_ = true;
    std::optional<int> lastMoveCount_;

    QScrollArea *scroll_ = nullptr;
    QWidget *rowsHost_ = nullptr;
    QVBoxLayout *rowsLayout_ = nullptr;
    QLabel *emptyHint_ = nullptr;
    std::vector<Row> rows_;
    QWidget *chipBar_ = nullptr;
    QPushButton *suggestChip_ = nullptr;
    QPushButton *evalChip_ = nullptr;
    QPlainTextEdit *input_ = nullptr;
    QToolButton *sendButton_ = nullptr;
    QHBoxLayout *inputButtons_ = nullptr;
    QWidget *voiceButton_ = nullptr;
    bool lastBusy_ = false;
    bool voiceRecording_ = false;
    bool peek_ = false;
    bool voiceRecognizing_ = false;
    QWidget *sendBusy_ = nullptr;
    QVariantAnimation *pulse_ = nullptr;
    bool syncingInput_ = false;
};
