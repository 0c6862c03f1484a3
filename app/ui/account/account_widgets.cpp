#include "ui/account/account_widgets.h"

#include "app_globals.h"
#include "services/backend/user_facing_error.h"
#include "toolkit/root_navigator.h"
#include "ui/kit/spinner.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

namespace account_ui {

toolkit::RootNavigator *navigatorFor(QWidget *context)
{
    toolkit::RootNavigator *navigator = context ? toolkit::RootNavigator::of(context) : nullptr;
    return navigator ? navigator : rootNavigatorKey.currentState();
}

QCoro::Task<QVariant> showRoute(QWidget *context, QWidget *dialog, bool dismissible, qreal cornerRadius)
{
    QPointer<toolkit::RootNavigator> navigator = navigatorFor(context);
    if (!navigator) {
        delete dialog;
        co_return QVariant();
    }
    toolkit::RouteOptions options;
    options.barrierDismissible = dismissible;
    options.cornerRadius = cornerRadius;
    co_return co_await navigator->push(dialog, options);
}

namespace {

class FittingScrollArea : public QScrollArea {
public:
    void setContent(QWidget *content)
    {
        setWidget(content);
        content->installEventFilter(this);
    }
    QSize sizeHint() const override
    {
        const QSize content = widget() ? widget()->sizeHint() : QSize();
        const int frame = 2 * frameWidth();
        return {content.width() + frame + verticalScrollBar()->sizeHint().width(), content.height() + frame};
    }
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    // The content's wanted size changed (an error line appeared): the dialog around grows with it
    // instead of scrolling what was in view away.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == widget() && event->type() == QEvent::LayoutRequest)
            updateGeometry();
        return QScrollArea::eventFilter(watched, event);
    }
};

}  // namespace

QScrollArea *fittingScroll(QWidget *content)
{
    auto *scroll = new FittingScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setContent(content);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: white; }"));
    return scroll;
}

void discard(QWidget *part)
{
    part->hide();
    part->setParent(nullptr);
    part->deleteLater();
}

QFont font(int pixels, int weight)
{
    QFont f = QApplication::font();
    f.setPixelSize(pixels);
    f.setWeight(static_cast<QFont::Weight>(weight));
    return f;
}

QLabel *label(const QString &text, int pixels, QColor color, int weight)
{
    auto *l = new QLabel(text);
    // Nicknames, identities and the backend's error messages pass through here: never rendered as
    // rich text (which would load images and files they name).
    l->setTextFormat(Qt::PlainText);
    l->setFont(font(pixels, weight));
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, color);
    l->setPalette(p);
    return l;
}

QLabel *errorLine()
{
    QLabel *line = label(QString(), 13, QColor::fromRgba(kError));
    line->setObjectName(QStringLiteral("errorLine"));
    line->setWordWrap(true);
    line->hide();
    return line;
}

QLineEdit *textField(const QString &placeholder, bool hidden)
{
    auto *field = new QLineEdit;
    field->setPlaceholderText(placeholder);
    field->setFont(font(14));
    field->setMinimumHeight(40);
    if (hidden)
        field->setEchoMode(QLineEdit::Password);
    field->setStyleSheet(QStringLiteral(
        "QLineEdit { border: 1px solid #d6dbd6; border-radius: 10px; padding: 0 12px; background: white; }"
        "QLineEdit:focus { border: 1.5px solid #1b6e4f; }"
        "QLineEdit:disabled { background: #f3f4f2; color: #9aa09a; }"));
    return field;
}

IconButton::IconButton(IconPainter icon, int side, QWidget *parent)
    : QAbstractButton(parent), icon_(std::move(icon)), side_(side)
{
    setFixedSize(side, side);
    setCursor(Qt::PointingHandCursor);
}

void IconButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (underMouse() && isEnabled()) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 18));
        p.drawEllipse(rect());
    }
    const qreal inset = side_ * 0.22;
    icon_(p, QRectF(rect()).adjusted(inset, inset, -inset, -inset),
          isEnabled() ? QColor(0x55, 0x5a, 0x55) : QColor(0xbb, 0xbf, 0xbb));
}

TitleRow titleRow(IconPainter icon, const QString &title, QWidget *owner, const QString &name)
{
    TitleRow row;
    row.layout = new QHBoxLayout;
    row.layout->setSpacing(8);
    auto *mark = new IconButton(std::move(icon), 26, owner);
    mark->setEnabled(true);
    mark->setAttribute(Qt::WA_TransparentForMouseEvents);
    mark->setCursor(Qt::ArrowCursor);
    row.layout->addWidget(mark);
    row.title = label(title, 17, QColor(0x22, 0x26, 0x22), QFont::DemiBold);
    row.title->setObjectName(name + QStringLiteral("Title"));
    row.layout->addWidget(row.title, 1);
    row.close = new IconButton(
        [](QPainter &p, const QRectF &box, const QColor &color) {
            p.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(box.topLeft(), box.bottomRight());
            p.drawLine(box.topRight(), box.bottomLeft());
        },
        30, owner);
    row.close->setObjectName(name + QStringLiteral("Close"));
    row.close->setToolTip(QStringLiteral("关闭"));
    row.layout->addWidget(row.close);
    return row;
}

ActionButton::ActionButton(const QString &text, Look look, QWidget *parent)
    : QPushButton(text, parent), label_(text), look_(look)
{
    setCursor(Qt::PointingHandCursor);
    setFont(account_ui::font(14, QFont::DemiBold));
    setMinimumHeight(look == Look::text ? 28 : 40);
    restyle();
}

void ActionButton::setLook(Look look)
{
    look_ = look;
    restyle();
}

void ActionButton::setLabel(const QString &text)
{
    label_ = text;
    if (!busy_)
        setText(text);
}

void ActionButton::restyle()
{
    switch (look_) {
    case Look::filled:
        setStyleSheet(QStringLiteral(
            "QPushButton { background: #1b6e4f; color: white; border: none; border-radius: 10px; padding: 0 16px; }"
            "QPushButton:hover { background: #23805d; }"
            "QPushButton:disabled { background: #a9c4b8; color: #f4f7f5; }"));
        break;
    case Look::danger:
        setStyleSheet(QStringLiteral(
            "QPushButton { background: #c0392b; color: white; border: none; border-radius: 10px; padding: 0 16px; }"
            "QPushButton:hover { background: #cf4a3c; }"
            "QPushButton:disabled { background: #e3b1ab; color: #fbf1f0; }"));
        break;
    case Look::outlined:
        setStyleSheet(QStringLiteral(
            "QPushButton { background: white; color: #1b6e4f; border: 1px solid #1b6e4f; border-radius: 10px;"
            " padding: 0 12px; }"
            "QPushButton:disabled { color: #9aa09a; border-color: #cfd4cf; }"));
        break;
    case Look::text:
        setStyleSheet(QStringLiteral(
            "QPushButton { background: transparent; color: #1b6e4f; border: none; padding: 0 6px; }"
            "QPushButton:hover { text-decoration: underline; }"
            "QPushButton:disabled { color: #a6aba6; }"));
        break;
    }
}

void ActionButton::setBusy(bool busy)
{
    busy_ = busy;
    setEnabled(!busy);
    if (busy) {
        if (!spinner_) {
            const bool light = look_ == Look::filled || look_ == Look::danger;
            spinner_ = new Spinner(18, this, light ? QColor(Qt::white) : QColor::fromRgba(kAccent));
        }
        spinner_->move((width() - spinner_->width()) / 2, (height() - spinner_->height()) / 2);
        spinner_->show();
        setText(QString());
    } else {
        if (spinner_)
            spinner_->hide();
        setText(label_);
    }
}

void ActionButton::resizeEvent(QResizeEvent *event)
{
    QPushButton::resizeEvent(event);
    if (spinner_)
        spinner_->move((width() - spinner_->width()) / 2, (height() - spinner_->height()) / 2);
}

AccountDialog::AccountDialog(QWidget *parent) : QWidget(parent)
{
    setAutoFillBackground(false);
}

bool AccountDialog::shown() const
{
    // The navigator hides a route's frame when it pops it and deletes it later.
    if (closed_)
        return false;
    toolkit::RootNavigator *navigator = toolkit::RootNavigator::of(this);
    return navigator && isVisibleTo(navigator);
}

void AccountDialog::finish(const QVariant &result)
{
    if (closed_)
        return;
    closed_ = true;
    if (toolkit::RootNavigator *navigator = toolkit::RootNavigator::of(this))
        navigator->popRoute(this, result);
}

}  // namespace account_ui
