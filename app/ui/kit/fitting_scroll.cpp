#include "ui/kit/fitting_scroll.h"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>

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
    // Wrapping texts are as tall as the width the dialog gives them, not as their narrow size hint
    // says: a dialog sized by its width keeps no empty band under its content.
    bool hasHeightForWidth() const override { return widget() && widget()->hasHeightForWidth(); }
    int heightForWidth(int width) const override
    {
        const int frame = 2 * frameWidth();
        return widget()->heightForWidth(width - frame) + frame;
    }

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
    // No stop of Tab of its own (it would show nothing): Tab goes to the controls inside, and the
    // area scrolls to the one that takes the focus.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setContent(content);
    // White behind the content; the scroll bars keep the application's look.
    scroll->setBackgroundRole(QPalette::Base);
    scroll->viewport()->setBackgroundRole(QPalette::Base);
    content->setBackgroundRole(QPalette::Base);
    content->setAutoFillBackground(true);
    return scroll;
}
