#pragma once
// The review panel, shown in place of the chat while the controller reviews: the game's result,
// navigation over the moves, the win-rate chart, the engine's line and trial play from the
// current position, and two tabs: the current move's card with the coach's comment, and the focus
// side's bad moves with buttons that show the actual and the recommended play on the board.
// It reads the controller and calls its review operations; its own state is the ReviewSession.
// Every change of either rebuilds what it shows.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class GameController;
class LlmService;
class Spinner;
class QAbstractButton;
class QLabel;
class QScrollArea;
class QSlider;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class QVariantAnimation;
class ReviewSession;
class SpeakControls;
class StoneDot;
class TabChip;
class TtsService;
class WinrateChart;
namespace review_rules {
struct BadMove;
}

class ReviewPanel : public QWidget {
    Q_OBJECT
public:
    // `llm` and `tts` may be absent: without them the comment and the reading aloud are off.
    ReviewPanel(GameController *controller, LlmService *llm, TtsService *tts, ReviewSession *session,
                QWidget *titleTrailing = nullptr, QWidget *parent = nullptr);
    ~ReviewPanel() override;

    // The layout's thresholds on the panel's height.
    static constexpr int kChartMinHeight = 520;  // the chart only above this
    static constexpr int kWideGapHeight = 560;   // a gap of 20 under the actions above this, else 8

    // In the shut portrait drawer (a peek of a few rows) only the header, the move row and the
    // actions, or the trial strip, show: each whole, none cut at the drawer's edge.
    void setPeek(bool peek);
    // Asks the coach for the comment on the current move (the comment tab's button). Started
    // without waiting; one comment at a time in the whole review.
    void explain();

    // The engine's facts of a reviewed move, handed to the coach with the question; when unset
    // or answering nothing, the comment goes without them.
    std::function<QCoro::Task<std::optional<QString>>(int move)> moveFacts;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildHeader(QVBoxLayout *column, QWidget *titleTrailing);
    void buildNavigation(QVBoxLayout *column);
    void buildActions(QVBoxLayout *column);
    void buildTabs(QVBoxLayout *column);
    void buildCommentTab();
    void buildMistakesTab();

    // The panel's rows keep at least their least heights: lower than that (the portrait drawer
    // at its peek), the panel cuts them off at its bottom edge instead of squeezing them.
    void placeBody();
    void refresh();
    void refreshNav();
    void refreshActions();
    void refreshTabs();
    void refreshComment();
    void refreshBadMoves();
    // Whether the bad moves' rows are too wide for one line in the panel's width.
    bool rowsNeedTwoLines(const std::vector<review_rules::BadMove> &bad);
    void onSpeakingChanged();
    QCoro::Task<> explainMove();

    QPointer<GameController> c_;
    LlmService *llm_ = nullptr;  // the page's services outlive the panel
    TtsService *tts_ = nullptr;
    QPointer<ReviewSession> session_;
    QVariantAnimation *pulse_ = nullptr;
    QWidget *body_ = nullptr;  // holds the rows, as tall as the panel or as its rows' least height
    bool peek_ = false;

    QLabel *result_ = nullptr;
    QToolButton *first_ = nullptr;
    QToolButton *previous_ = nullptr;
    QLabel *moveLabel_ = nullptr;
    QToolButton *next_ = nullptr;
    QToolButton *last_ = nullptr;
    QSlider *slider_ = nullptr;
    WinrateChart *chart_ = nullptr;
    QWidget *trialStrip_ = nullptr;
    QWidget *actionButtons_ = nullptr;
    QToolButton *variation_ = nullptr;
    QWidget *variationBusy_ = nullptr;
    QToolButton *trial_ = nullptr;
    QWidget *gap_ = nullptr;
    TabChip *tabComment_ = nullptr;
    TabChip *tabMistakes_ = nullptr;
    QStackedWidget *tabs_ = nullptr;

    // The comment tab.
    QLabel *hint_ = nullptr;
    QWidget *card_ = nullptr;
    StoneDot *cardStone_ = nullptr;
    QLabel *cardTitle_ = nullptr;
    QLabel *cardTag_ = nullptr;
    QLabel *cardLoss_ = nullptr;
    QLabel *cardLine_ = nullptr;
    QToolButton *explain_ = nullptr;
    Spinner *explaining_ = nullptr;
    QWidget *commentBox_ = nullptr;
    QLabel *comment_ = nullptr;
    QVBoxLayout *commentBoxLayout_ = nullptr;
    SpeakControls *speak_ = nullptr;

    // The bad-move tab.
    QLabel *noMistakes_ = nullptr;
    QLabel *mistakesHint_ = nullptr;
    QScrollArea *mistakesScroll_ = nullptr;
    QVBoxLayout *mistakeRows_ = nullptr;
    std::vector<int> shownRowsKey_;
    QString measuredRowKey_;  // the texts oneLineRowWidth_ was measured for
    int oneLineRowWidth_ = 0;
};
