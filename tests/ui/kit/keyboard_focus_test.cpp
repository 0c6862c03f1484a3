// The keyboard on the application's own controls: the kit's painted button and the focus ring
// every button shows when the keyboard moved the focus to it.
#include "support/run_task.h"
#include "ui/kit/focus_ring.h"
#include "ui/kit/painted_button.h"
#include "ui/kit/style_sheet.h"
#include "ui/kit/theme.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A button painted by hand, as the screen's are: a plain grey disc.
class Disc : public PaintedButton {
public:
    using PaintedButton::PaintedButton;
    QSize sizeHint() const override { return {32, 32}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setBrush(theme::color(theme::Role::border));
        p.drawEllipse(rect().adjusted(2, 2, -2, -2));
    }
};

class KeyboardFocusTest : public ::testing::Test {
protected:
    KeyboardFocusTest()
    {
        theme::installLook();
        auto *row = new QHBoxLayout(&window);
        row->setContentsMargins(20, 20, 20, 20);
        row->setSpacing(20);
        row->addWidget(field);
        disc->setToolTip("收起操作栏");
        row->addWidget(disc);
        theme::setLook(chip, "chip");
        row->addWidget(chip);
        window.show();
        window.activateWindow();
        testsupport::waitFor([&] { return window.isActiveWindow(); });
        field->setFocus();
    }

    QWidget window;
    QLineEdit *field = new QLineEdit;
    Disc *disc = new Disc;
    QPushButton *chip = new QPushButton("AI 支招");
};

}  // namespace

TEST_F(KeyboardFocusTest, TabReachesAPaintedButtonAClickDoesNot)
{
    QSignalSpy pressed(disc, &QAbstractButton::clicked);
    QTest::mouseClick(disc, Qt::LeftButton);
    EXPECT_EQ(pressed.count(), 1);
    EXPECT_TRUE(field->hasFocus());  // the typing goes on where it was

    QTest::keyClick(field, Qt::Key_Tab);
    ASSERT_TRUE(disc->hasFocus());
    QTest::keyClick(disc, Qt::Key_Space);
    QTest::keyClick(disc, Qt::Key_Return);
    QTest::keyClick(disc, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(pressed.count(), 4);

    // Its name for assistive technology is its tooltip, as long as it has no text of its own.
    QAccessibleInterface *named = QAccessible::queryAccessibleInterface(disc);
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->text(QAccessible::Name), "收起操作栏");
    disc->setToolTip("展开操作栏");
    EXPECT_EQ(named->text(QAccessible::Name), "展开操作栏");
    disc->setAccessibleName("操作栏");
    disc->setToolTip("收起");
    EXPECT_EQ(named->text(QAccessible::Name), "操作栏");
}

TEST_F(KeyboardFocusTest, TheRingShowsAroundWhatTheKeyboardFocusedOnly)
{
    QTest::keyClick(field, Qt::Key_Tab);
    ASSERT_TRUE(disc->hasFocus());
    EXPECT_EQ(focus_ring::ringedControl(), disc);
    // Drawn in the accent colour just outside the button, where the button paints nothing.
    const QImage shot = window.grab().toImage();
    const qreal ratio = shot.devicePixelRatio();
    const QColor accent = theme::color(theme::Role::accent);
    for (const QPoint at : {disc->geometry().topLeft() + QPoint(-3, disc->height() / 2),
                            disc->geometry().topRight() + QPoint(3, disc->height() / 2)}) {
        const QColor seen = shot.pixelColor(at * ratio);
        EXPECT_LT(std::abs(seen.red() - accent.red()) + std::abs(seen.green() - accent.green())
                      + std::abs(seen.blue() - accent.blue()),
                  90)
            << seen.name().toStdString();
    }

    QTest::keyClick(disc, Qt::Key_Tab);
    ASSERT_TRUE(chip->hasFocus());
    EXPECT_EQ(focus_ring::ringedControl(), chip);

    // A click moves the focus of a push button with it, and shows no ring.
    QTest::mouseClick(field, Qt::LeftButton);
    QTest::mouseClick(chip, Qt::LeftButton);
    EXPECT_TRUE(chip->hasFocus());
    EXPECT_EQ(focus_ring::ringedControl(), nullptr);
}

// The ring lies outside its control: a parent as small as the control (a box around a drop-down, a
// row in a scrolled list) cuts nothing of it, and it follows the control when the parent moves.
TEST_F(KeyboardFocusTest, TheRingIsWholeWhereTheParentIsNoLargerThanTheControl)
{
    auto *box = new QWidget(&window);
    auto *tight = new Disc(box);
    tight->resize(32, 32);
    box->setGeometry(40, 90, 32, 32);
    box->show();
    window.resize(window.width(), 160);
    tight->setFocus(Qt::TabFocusReason);
    QTest::keyClick(field, Qt::Key_Tab);  // the keyboard moves the focus from now on
    tight->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(focus_ring::ringedControl(), tight);
    const QColor accent = theme::color(theme::Role::accent);
    auto ringAt = [&](QPoint at) {
        const QImage shot = window.grab().toImage();
        const QColor seen = shot.pixelColor(at * shot.devicePixelRatio());
        return std::abs(seen.red() - accent.red()) + std::abs(seen.green() - accent.green())
                   + std::abs(seen.blue() - accent.blue())
               < 90;
    };
    EXPECT_TRUE(ringAt(box->geometry().topLeft() + QPoint(-3, 16)));
    EXPECT_TRUE(ringAt(box->geometry().topRight() + QPoint(3, 16)));
    box->move(140, 90);
    EXPECT_TRUE(ringAt(box->geometry().topLeft() + QPoint(-3, 16)));
    EXPECT_FALSE(ringAt(QPoint(40 - 3, 90 + 16)));
}

// Every button the program paints itself builds on the kit's, so that the keyboard reaches all of
// them alike: no class outside the kit derives Qt's abstract button itself.
TEST(KeyboardFocusSources, EveryButtonPaintedByHandBuildsOnTheKitButton)
{
    const QDir app(QStringLiteral(QUORVEL_SOURCE_DIR "/app"));
    ASSERT_TRUE(app.exists()) << app.path().toStdString();
    static const QRegularExpression direct(QStringLiteral(R"(public\s+QAbstractButton\b)"));
    QStringList found;
    for (QDirIterator it(app.path(), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                         QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString path = it.next();
        const QString relative = app.relativeFilePath(path);
        if (relative == QLatin1String("ui/kit/painted_button.h"))
            continue;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        if (QString::fromUtf8(file.readAll()).contains(direct))
            found << relative;
    }
    EXPECT_TRUE(found.isEmpty()) << "build these on PaintedButton (ui/kit/painted_button.h): "
                                 << found.join(QStringLiteral(", ")).toStdString();
}
