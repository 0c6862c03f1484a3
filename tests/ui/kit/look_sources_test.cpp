// The look lives in two places: the colour roles of ui/kit/theme.h and the application's style
// sheet. These tests read the sources under app/ and refuse a colour written out anywhere else or
// a style string set on a widget, so that a change of look keeps touching one file. The labels and
// buttons every view is made of are the kit's (ui/kit/labels.h, buttons.h): a feature folder that
// writes a helper of the same kind again, under a name of the kit's, is refused as well.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

// What counts as a colour or a style written out by hand in a line of C++.
const QRegularExpression &lookLiteral()
{
    static const QRegularExpression re(QStringLiteral(
        R"(#[0-9A-Fa-f]{3,8}(?![0-9A-Za-z_])|\brgba?\s*\(|\bQColor\s*(?:\w+\s*)?[({]\s*(?:0x|\d|")|fromRgba?F?\s*\(\s*0x)"
        R"(|\bQt::(?:white|black|red|green|blue|gray|darkGray|lightGray|yellow|cyan|magenta)\b|setStyleSheet\s*\()"));
    return re;
}

// An ARGB constant ("0xFF1B6E4F"): a colour in the interface, a mere number (a hash's mask) elsewhere.
const QRegularExpression &argbConstant()
{
    static const QRegularExpression re(QStringLiteral(R"(\b0x[0-9A-Fa-f]{8}\b)"));
    return re;
}

QString stripComment(const QString &line)
{
    // A comment may name a colour; only code counts. A "//" inside a string is rare enough here.
    const qsizetype at = line.indexOf(QLatin1String("//"));
    return at < 0 ? line : line.left(at);
}

// Files that keep a literal for a reason: the theme and the sheet's loader themselves, and
// documents that are not the application's look (an HTML page, a report sent to the backend).
bool allowed(const QString &relativePath)
{
    static const QStringList files = {
        QStringLiteral("ui/kit/theme.h"),
        QStringLiteral("ui/kit/theme.cpp"),
        QStringLiteral("ui/kit/style_sheet.cpp"),
        QStringLiteral("ui/account/wechat_auth_page.cpp"),
        QStringLiteral("services/support/feedback_request.cpp"),
    };
    return files.contains(relativePath);
}

// A tone of the seed computed outside the kit is a colour made by hand as well: the theme names
// it once as a role.
const QRegularExpression &toneCall()
{
    static const QRegularExpression re(QStringLiteral(R"(\btheme::(?:tone\s*\(|kSeed\b))"));
    return re;
}

// A function named at the start of a line, as a definition or declaration at namespace scope
// writes it: the name, or nothing for a member's definition (Class::name), a call or a statement.
QString freeFunctionName(const QString &line)
{
    static const QRegularExpression
        re(QStringLiteral(R"(^(?:template\s*<[^>]*>\s*)?(?:static\s+|inline\s+)*[A-Za-z_][\w:<>]*\s*[*&]?\s*([a-z]\w*)\s*\()"));
    const QRegularExpressionMatch m = re.match(line);
    return m.hasMatch() && !line.startsWith(QLatin1String("return")) ? m.captured(1) : QString();
}

// The label and button helpers of the kit, by the names its headers declare.
QSet<QString> kitHelperNames()
{
    QSet<QString> names;
    for (const char *header : {"/app/ui/kit/labels.h", "/app/ui/kit/buttons.h"}) {
        QFile file(QStringLiteral(QUORVEL_SOURCE_DIR) + QLatin1String(header));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
            const QString name = freeFunctionName(line);
            if (!name.isEmpty())
                names.insert(name);
        }
    }
    return names;
}

TEST(LookSourcesTest, TheMatcherFindsFreeFunctionsByName)
{
    const struct {
        const char *line;
        const char *name;
    } cases[] = {
        {"QLabel *sectionTitle(const QString &text, QWidget *parent)", "sectionTitle"},
        {"QToolButton *navButton(Icon icon, const QString &tip, const char *name, QWidget *parent)", "navButton"},
        {"static QPushButton *textButton(const QString &label, QWidget *parent, bool compact)", "textButton"},
        {"Label *smallLabel(const QString &text, QWidget *parent, theme::Role color = theme::Role::mutedText,",
         "smallLabel"},
        {"template <typename Label = QLabel> Label *smallLabel(const QString &text)", "smallLabel"},
        {"QFont font(qreal pixels, int weight = QFont::Normal);", "font"},
        {"void styleLabel(QLabel *label, qreal pixels, theme::Role color, int weight = QFont::Normal);", "styleLabel"},
        {"QLabel *FlowDialog::addText(const QString &text, qreal pixelSize, bool bold)", ""},
        {"    auto *l = label(text, parent, 12, QFont::Bold, \"muted\");", ""},
        {"return label(text);", ""},
        {"class IconButton : public PaintedButton {", ""},
        {"// QLabel *label(const QString &text)", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(freeFunctionName(QString::fromUtf8(c.line)), QString::fromUtf8(c.name)) << c.line;
    const QSet<QString> kit = kitHelperNames();
    for (const char *name : {"label", "note", "iconLabel", "textButton", "sectionTitle", "smallLabel", "stepButton"})
        EXPECT_TRUE(kit.contains(QString::fromLatin1(name))) << name;
}

TEST(LookSourcesTest, NoFeatureFolderWritesALabelOrButtonHelperOfTheKitsAgain)
{
    const QSet<QString> kit = kitHelperNames();
    ASSERT_GT(kit.size(), 10) << "the kit's headers were not read";
    const QDir ui(QStringLiteral(QUORVEL_SOURCE_DIR "/app/ui"));
    QStringList found;
    for (QDirIterator it(ui.path(), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                         QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString path = it.next();
        const QString relative = ui.relativeFilePath(path);
        if (relative.startsWith(QLatin1String("kit/")))
            continue;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString name = freeFunctionName(lines[i]);
            if (kit.contains(name))
                found << QStringLiteral("ui/%1:%2: %3").arg(relative).arg(i + 1).arg(name);
        }
    }
    EXPECT_TRUE(found.isEmpty()) << "labels and buttons are the kit's (ui/kit/labels.h, buttons.h); use or extend "
                                    "them there:\n"
                                 << found.join(QLatin1Char('\n')).toStdString();
}

TEST(LookSourcesTest, TheMatcherTellsLiteralsFromRoles)
{
    struct Case {
        const char *line;
        bool literal;
    };
    const Case cases[] = {
        {R"(label->setStyleSheet(QStringLiteral("color: red;"));)", true},
        {R"(p.setPen(QColor::fromRgba(0xFF1B6E4F));)", true},
        {R"(p.setBrush(QColor(0, 0, 0, 30));)", true},
        {R"(p.setBrush(QColor(0xE3, 0xEF, 0xE9));)", true},
        {R"(const QColor kText(0x2a, 0x2e, 0x2a);)", true},
        {R"(QColor fill{241, 240, 236};)", true},
        {R"(QStringLiteral("<span style='color:#808080'>"))", true},
        {R"("background: rgba(27,110,79,0.07);")", true},
        {R"(p.fillRect(rect(), Qt::white);)", true},
        {R"(p.setPen(theme::color(Role::accent));)", false},
        {R"(QColor c = theme::color(Role::text);)", false},
        {R"(pixmap.fill(Qt::transparent);)", false},
        {R"(#include "ui/kit/theme.h")", false},
        {R"(setObjectName(QStringLiteral("review_card"));)", false},
        {R"(p.setPen(QColor(ink));)", false},
        {R"(// the old #1B6E4F green)", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(lookLiteral().match(stripComment(QString::fromUtf8(c.line))).hasMatch(), c.literal) << c.line;
    EXPECT_TRUE(argbConstant().match(QStringLiteral("constexpr QRgb kGreen = 0xFF1B6E4F;")).hasMatch());
    EXPECT_TRUE(toneCall().match(QStringLiteral("QColor ink = theme::tone(theme::kSeed, 45, 0.1);")).hasMatch());
    EXPECT_TRUE(toneCall().match(QStringLiteral("p.setPen(theme::tone (theme::kSeed, 33));")).hasMatch());
    EXPECT_FALSE(toneCall().match(QStringLiteral("p.setPen(theme::color(theme::Role::brand));")).hasMatch());
    EXPECT_FALSE(argbConstant().match(QStringLiteral("h &= 0x3FFF;")).hasMatch());
}

TEST(LookSourcesTest, NoColourOrStyleStringOutsideTheThemeAndTheSheet)
{
    const QDir app(QStringLiteral(QUORVEL_SOURCE_DIR "/app"));
    ASSERT_TRUE(app.exists()) << app.path().toStdString();
    QStringList found;
    int files = 0;
    for (QDirIterator it(app.path(), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                         QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString path = it.next();
        const QString relative = app.relativeFilePath(path);
        if (allowed(relative))
            continue;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        ++files;
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString code = stripComment(lines[i]);
            QRegularExpressionMatch m = lookLiteral().match(code);
            if (!m.hasMatch() && relative.startsWith(QLatin1String("ui/")))
                m = argbConstant().match(code);
            if (!m.hasMatch() && !relative.startsWith(QLatin1String("ui/kit/")))
                m = toneCall().match(code);
            if (m.hasMatch())
                found << QStringLiteral("%1:%2: %3").arg(relative).arg(i + 1).arg(m.captured());
        }
    }
    EXPECT_GT(files, 100) << "the sources were not found";
    EXPECT_TRUE(found.isEmpty()) << "colours and styles belong in ui/kit/theme.h and assets/style/app.qss (a tone "
                                    "of the seed is a role of the theme):\n"
                                 << found.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
