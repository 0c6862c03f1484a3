#include "ui/kit/dropdown.h"
#include "ui/kit/style_sheet.h"
#include "ui/kit/theme.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QWheelEvent>
#include <memory>

#include <gtest/gtest.h>

namespace {

TEST(StyleSheetTest, RolesAreReplacedByTheirColours)
{
    struct Case {
        const char *sheet;
        QString expected;
    };
    const Case cases[] = {
        {"a { color: @accent; }", "a { color: " + theme::colorName(theme::Role::accent) + "; }"},
        // A longer role name is never read as a shorter one followed by letters.
        {"@accentSoft", theme::colorName(theme::Role::accentSoft)},
        {"@danger/@dangerSoft",
         theme::colorName(theme::Role::danger) + "/" + theme::colorName(theme::Role::dangerSoft)},
        // An unknown name stays as written (and the sheet's test below refuses it).
        {"@nope", "@nope"},
        {"no roles here", "no roles here"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(theme::resolveRoles(QString::fromUtf8(c.sheet)), c.expected) << c.sheet;
    EXPECT_EQ(theme::colorName(theme::Role::accent), "#1b6e4f");
}

TEST(StyleSheetTest, TheApplicationSheetLoadsWithEveryRoleKnown)
{
    const QString sheet = theme::styleSheet();
    ASSERT_FALSE(sheet.isEmpty()) << "the style sheet is missing from the resources";
    const QRegularExpressionMatch left = QRegularExpression(QStringLiteral("@[A-Za-z]+")).match(sheet);
    EXPECT_FALSE(left.hasMatch()) << "unknown role " << left.captured().toStdString();
}

// The sheet is applied to a host widget, not to the application, so that other tests keep their look.
TEST(StyleSheetTest, LooksReachTheWidgetsThatAskForThem)
{
    QWidget host;
    host.setStyleSheet(theme::styleSheet());
    auto *primary = new QPushButton(QStringLiteral("登录"), &host);
    theme::setLook(primary, "primary");
    auto *text = new QPushButton(QStringLiteral("取消"), &host);
    theme::setLook(text, "text");
    auto *password = new QLineEdit(&host);
    password->setEchoMode(QLineEdit::Password);
    host.ensurePolished();
    primary->ensurePolished();
    text->ensurePolished();
    password->ensurePolished();

    EXPECT_EQ(primary->palette().color(QPalette::ButtonText), QColor(Qt::white));
    EXPECT_EQ(text->palette().color(QPalette::ButtonText), theme::color(theme::Role::accent));
    EXPECT_EQ(password->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, password), 0x2022);

    // A look changed after the widget is shown is drawn at once.
    theme::setLook(text, "danger");
    EXPECT_EQ(text->palette().color(QPalette::ButtonText), QColor(Qt::white));
}

TEST(StyleSheetTest, DropdownIgnoresTheWheelWhenAsked)
{
    for (bool wheel : {false, true}) {
        QComboBox *combo = dropdown("denseDropdown", wheel);
        combo->addItems({QStringLiteral("9 路"), QStringLiteral("13 路"), QStringLiteral("19 路")});
        combo->setCurrentIndex(1);
        combo->resize(132, 28);
        QWheelEvent down(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                         Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(combo, &down);
        EXPECT_EQ(combo->currentIndex(), wheel ? 2 : 1) << "wheel " << wheel;
        delete combo;
    }
}

// A closed dropdown has no popup; the first opening builds it, with the rows drawn our way.
TEST(StyleSheetTest, DropdownBuildsItsPopupAtTheFirstOpening)
{
    std::unique_ptr<QComboBox> combo(dropdown());
    combo->addItems({QStringLiteral("业余1段"), QStringLiteral("业余2段")});
    combo->resize(132, 28);
    combo->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(combo->findChild<QAbstractItemView *>(), nullptr);
    const QAbstractItemDelegate *plain = combo->view()->itemDelegate();  // Qt's own, made on asking
    combo->showPopup();
    EXPECT_TRUE(combo->view()->isVisible());
    EXPECT_NE(combo->view()->itemDelegate(), plain);
    EXPECT_GE(combo->view()->sizeHintForRow(0), 32);  // our rows' height
    combo->hidePopup();
}

}  // namespace
