// The result cards of the chat tools: "AI 支招" with its candidate rows and "形势判断" with its
// win-rate bar. A card's buttons follow the game: a card of another position is stale.

#include "controller/game_controller.h"
#include "core/number_text.h"
#include "toolkit/tasks.h"
#include "ui/chat/chat_panel.h"
#include "ui/chat/chat_session.h"
#include "ui/chat/winrate_bar.h"
#include "ui/chat/wrapped_label.h"
#include "ui/kit/buttons.h"
#include "ui/kit/icons.h"
#include "ui/kit/labels.h"
#include "ui/kit/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Looked up once while the program's globals are initialised, so theme::color has to work without
// any earlier set-up.
const QColor kAccent = theme::color(theme::Role::accent);

// Hands the card's empty column back through `content`; the caller fills it from top to bottom,
// and the frame owns the layout.
QFrame *systemCard(QWidget *parent, QVBoxLayout *&content)
{
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("ToolCard"));
    content = new QVBoxLayout(card);
    content->setContentsMargins(12, 10, 12, 10);
    content->setSpacing(6);
    return card;
}

// Hands the row back through `row` without a closing stretch, so the caller can append a note or a
// button after the title and must add the stretch itself to keep the title at the left.
QWidget *titleRow(QWidget *parent, Icon icon, const QString &title, QHBoxLayout *&row)
{
    auto *box = new QWidget(parent);
    row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto *mark = new QLabel(box);
    mark->setPixmap(iconPixmap(icon, kAccent, 16));
    auto *text = new QLabel(title, box);
    text->setObjectName(QStringLiteral("ToolCardTitle"));
    row->addWidget(mark);
    row->addWidget(text);
    return box;
}

QLabel *bodyText(const QString &text, QWidget *parent)
{
    QLabel *label = wrappedLabel(text, parent);
    label->setObjectName(QStringLiteral("ToolCardText"));
    return label;
}

QWidget *shallowNoteView(const QString &text, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 2, 0, 0);
    row->setSpacing(4);
    auto *icon = new QLabel(box);
    icon->setPixmap(iconPixmap(Icon::info, theme::color(theme::Role::mutedText), 13));
    // Aligned to the top so that the icon stays beside the first line when the note runs over
    // several; the note's stretch of 1 gives it the remaining width.
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(kit::note(text, box), 1);
    return box;
}

// A compact row button; a button without an action is disabled.
QPushButton *rowButton(const QString &label, QWidget *parent, const std::function<void()> &action)
{
    QPushButton *button = kit::cardButton(label, true, parent);
    button->setEnabled(bool(action));
    // An empty std::function tests false, which is how callers ask for a disabled button. The
    // button is also the connection's context, so the handler goes away with it.
    if (action)
        QObject::connect(button, &QPushButton::clicked, button, action);
    return button;
}

// `rank` is 0-based, so rank 0 shows as 1.
QLabel *rankBadge(int rank, QWidget *parent)
{
    auto *badge = new QLabel(QString::number(rank + 1), parent);
    badge->setAlignment(Qt::AlignCenter);
    badge->setFixedSize(20, 20);
    badge->setObjectName(QStringLiteral("RankBadge"));
    return badge;
}

}  // namespace

// Builds the card from the message's state at this moment. Nothing here updates it later: new
// text, a changed position or a toggled map shows only once the card is built again.
QWidget *ChatPanel::buildEvalCard(const std::shared_ptr<const EvalMessage> &card)
{
    QVBoxLayout *content = nullptr;
    QFrame *frame = systemCard(rowsHost_, content);
    QHBoxLayout *title = nullptr;
    content->addWidget(titleRow(frame, Icon::trend, QStringLiteral("形势判断"), title));
    title->addStretch(1);
    content->addWidget(new WinrateBar(card->blackWinrate, frame));
    auto *lead = new QLabel(leadLine(card->scoreLead), frame);
    lead->setObjectName(QStringLiteral("ToolCardLead"));
    content->addWidget(lead);
    // The reading has three states: a text gets its body and any replay controls, no text and no
    // failure means it is still being generated, and a failure without a text adds nothing,
    // leaving the figures to stand alone.
    if (card->reading) {
        content->addWidget(bodyText(*card->reading, frame));
        if (QWidget *controls = replayControls(*card->reading))
            content->addWidget(controls);
    } else if (!card->readingFailed) {
        content->addWidget(kit::note(QStringLiteral("解读生成中…"), frame));
    }

    // The position must match and the session's latest evaluation must be of that same position,
    // because the button toggles the controller's one territory display rather than a map kept in
    // this card.
    const bool current = isCurrent(card->madeAt) && session_->lastEvalMoveAt == card->madeAt;
    // Staleness is tested first, so an outdated card never offers to show or hide a map that
    // belongs to another position.
    QPushButton *map = kit::cardButton(!current                       ? QStringLiteral("形势图已过期")
                                       : controller_->showTerritory() ? QStringLiteral("隐藏形势图")
                                                                      : QStringLiteral("显示形势图"),
                                       false, frame);
    map->setObjectName(QStringLiteral("TerritoryButton"));
    map->setEnabled(current);
    // The handler holds a guarded pointer, so a click after the controller has been destroyed does
    // nothing.
    QPointer<GameController> controller = controller_;
    connect(map, &QPushButton::clicked, map, [controller] {
        if (controller)
            controller->toggleTerritory();
    });
    auto *mapRow = new QHBoxLayout;
    mapRow->addWidget(map);
    mapRow->addStretch(1);
    content->addLayout(mapRow);
    if (const std::optional<QString> note = shallowNote(card->visits, false))
        content->addWidget(shallowNoteView(*note, frame));
    return frame;
}

// Two separate conditions steer the buttons: `current` governs the stale note, the mark button,
// the variation and the explanation, while `canPlay` governs the trial and the real move.
QWidget *ChatPanel::buildSuggestCard(const std::shared_ptr<const SuggestMessage> &card)
{
    const bool current = isCurrent(card->madeAt);
    const bool canPlay = canPlayFrom(card->madeAt);

    QVBoxLayout *content = nullptr;
    QFrame *frame = systemCard(rowsHost_, content);
    QHBoxLayout *title = nullptr;
    content->addWidget(titleRow(frame, Icon::bulb, QStringLiteral("AI 支招"), title));
    if (!current)
        title->addWidget(kit::note(QStringLiteral("· 棋局已变"), frame));
    title->addStretch(1);
    title->addWidget(suggestMarkButton(card, current, frame));

    // As with the evaluation's reading, a missing intro shows the pending note unless it failed;
    // the candidate rows below appear in every case.
    if (card->intro) {
        content->addWidget(bodyText(*card->intro, frame));
        if (QWidget *controls = replayControls(*card->intro))
            content->addWidget(controls);
    } else if (!card->introFailed) {
        content->addWidget(kit::note(QStringLiteral("讲解生成中…"), frame));
    }

    for (const SuggestItem &item : card->items)
        content->addWidget(suggestItemView(card, item, current, canPlay, frame));
    if (const std::optional<QString> note = shallowNote(card->visits, true))
        content->addWidget(shallowNoteView(*note, frame));
    return frame;
}

// Offers one of two actions. On the card's own position it puts the suggestions back on the board
// with their lines; on any other position it pins the points under the card's id for looking back.
QPushButton *ChatPanel::suggestMarkButton(const std::shared_ptr<const SuggestMessage> &card, bool current,
                                          QWidget *parent)
{
    QPointer<GameController> controller = controller_;
    QPushButton *mark = nullptr;
    if (current) {
        mark = kit::cardButton(QStringLiteral("标到棋盘"), true, parent);
        // Usable only while the controller holds no suggestions, so marks that are already there
        // are not restored a second time.
        mark->setEnabled(controller_->suggestions().empty());
        // Capturing `card` by value shares ownership of the message, so its items stay valid even
        // if the conversation has since replaced it with a copy.
        connect(mark, &QPushButton::clicked, mark, [controller, card] {
            if (!controller)
                return;
            std::vector<GameController::SuggestionItem> items;
            for (const SuggestItem &item : card->items)
                items.push_back({item.rank, item.point, item.pv});
            controller->restoreSuggestions(items);
        });
    } else {
        // Only the label depends on whether this card is the pinned one. The click makes the same
        // pinSuggestions call either way, with the id telling the controller which card asked.
        mark = kit::cardButton(controller_->pinnedKey() == card->id ? QStringLiteral("取消回看")
                                                                    : QStringLiteral("回看位置"),
                               true, parent);
        connect(mark, &QPushButton::clicked, mark, [controller, card] {
            if (!controller)
                return;
            std::vector<PinnedSuggestion> marks;
            for (const SuggestItem &item : card->items)
                marks.push_back({item.rank, item.point});
            controller->pinSuggestions(card->id, marks);
        });
    }
    mark->setObjectName(QStringLiteral("CardMarkButton"));
    return mark;
}

// Builds one candidate's row: badge, coordinate and win rate above, four actions below. An action
// that is not allowed now is passed as an empty function, so its button stays visible but
// disabled.
QWidget *ChatPanel::suggestItemView(const std::shared_ptr<const SuggestMessage> &card, const SuggestItem &item,
                                    bool current, bool canPlay, QWidget *parent)
{
    QPointer<ChatPanel> self(this);
    // An explanation needs the card's own position and a session that is neither sending nor
    // running a tool. This is read once at build time, so the row must be rebuilt when the
    // session's state changes.
    const bool canExplain = current && !session_->sending && !session_->toolBusy;
    auto *itemBox = new QWidget(parent);
    itemBox->setObjectName(QStringLiteral("SuggestItem"));
    auto *itemColumn = new QVBoxLayout(itemBox);
    itemColumn->setContentsMargins(0, 4, 0, 0);
    itemColumn->setSpacing(4);
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(rankBadge(item.rank, itemBox));
    auto *coord = new QLabel(item.coord, itemBox);
    coord->setObjectName(QStringLiteral("SuggestCoord"));
    head->addWidget(coord);
    // moverWinratePct is already a percentage, unlike EvalMessage::blackWinrate, which is a
    // fraction, so it is not multiplied by 100.
    auto *pct = new QLabel(QString::fromStdString(fixedText(item.moverWinratePct, 0)) + QStringLiteral("%"), itemBox);
    pct->setObjectName(QStringLiteral("SuggestRate"));
    head->addWidget(pct);
    head->addStretch(1);
    itemColumn->addLayout(head);

    // Wraps each action so that it runs through withSpeechStopped, and only if the panel still
    // exists. The inner lambda captures by reference, so withSpeechStopped must call it before
    // returning and not store it.
    auto act = [self](std::function<void(ChatPanel *)> action) -> std::function<void()> {
        return [self, action] {
            if (self)
                self->withSpeechStopped([&] { action(self); });
        };
    };
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    // The handlers copy `item`, because the reference parameter is not theirs to keep once this
    // method has returned. An empty `pv` leaves no line to show, so the button is disabled even on
    // the current position.
    buttons->addWidget(rowButton(QStringLiteral("变化"), itemBox,
                                 current && !item.pv.empty()
                                     ? act([card, item](ChatPanel *p) { p->showVariation(*card, item); })
                                     : std::function<void()>()));
    buttons->addWidget(rowButton(QStringLiteral("讲解"), itemBox,
                                 canExplain ? act([card, item](ChatPanel *p) {
                                     toolkit::startDetached(p->explainTask(card, item), "讲解推荐点");
                                 })
                                            : std::function<void()>()));
    buttons->addWidget(rowButton(QStringLiteral("试下"), itemBox,
                                 canPlay ? act([item](ChatPanel *p) {
                                     if (p->controller_)
                                         p->controller_->startShown(p->controller_->startTrial(item.point),
                                                                    QStringLiteral("试下"));
                                 })
                                         : std::function<void()>()));
    buttons->addStretch(1);
    buttons->addWidget(rowButton(QStringLiteral("下这手"), itemBox,
                                 canPlay ? act([item](ChatPanel *p) {
                                     // The controller and the point are passed as coroutine
                                     // parameters, which are copied into the coroutine's frame. As
                                     // captures they would live in the temporary lambda, which is
                                     // gone once this statement ends, while humanPlay may still be
                                     // suspended.
                                     if (p->controller_)
                                         toolkit::startDetached(
                                             [](QPointer<GameController> c, Point point) -> QCoro::Task<> {
                                                 if (c)
                                                     co_await c->humanPlay(point);
                                             }(p->controller_, item.point),
                                             "下这手");
                                 })
                                         : std::function<void()>()));
    itemColumn->addLayout(buttons);
    return itemBox;
}
