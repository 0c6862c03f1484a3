// The controller's state is closed: its header declares no public data member, so views and tests
// read through const accessors and no test can write a field. This reads the header's source.

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

// A member declaration of the class's own level (four spaces in) that holds data: it ends its
// statement without a parameter list of its own (template arguments and an initializer may hold
// parentheses), and is no alias, friend, constant or nested type.
bool declaresData(const QString &line)
{
    static const QRegularExpression member(QStringLiteral(R"(^    [^\s/}].*;\s*(//.*)?$)"));
    static const QRegularExpression
        notData(QStringLiteral(R"(^    (using|friend|static constexpr|struct|class|enum|public:|private:|protected:)\b)"));
    static const QRegularExpression templateArguments(QStringLiteral("<[^<>]*>"));
    if (!member.match(line).hasMatch() || notData.match(line).hasMatch())
        return false;
    QString declarator =
        line.left(line.indexOf(QLatin1String("//")) < 0 ? line.size() : line.indexOf(QLatin1String("//")));
    for (qsizetype before = -1; before != declarator.size();) {
        before = declarator.size();
        declarator.remove(templateArguments);
    }
    declarator = declarator.left(declarator.indexOf(QLatin1Char('=')) < 0 ? declarator.size()
                                                                          : declarator.indexOf(QLatin1Char('=')));
    return !declarator.contains(QLatin1Char('('));
}

// The public lines of `class GameController` in the header's text.
QStringList publicLines(const QString &header)
{
    QStringList lines;
    bool inClass = false;
    bool isPublic = false;
    for (const QString &line : header.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("class GameController "))) {
            inClass = true;
            continue;
        }
        if (!inClass)
            continue;
        if (line == QLatin1String("};"))
            break;
        if (line == QLatin1String("public:"))
            isPublic = true;
        else if (line == QLatin1String("private:") || line == QLatin1String("protected:"))
            isPublic = false;
        else if (isPublic)
            lines << line;
    }
    return lines;
}

TEST(ControllerSurface, TheMatcherTellsDataFromOperations)
{
    const std::pair<const char *, bool> cases[] = {
        {"    int size = 19;", true},
        {"    std::shared_ptr<GoEngine> engine;", true},
        {"    const bool &reviewing = review_.reviewing;  // a view of the group", true},
        {"    std::function<void()> onStonePlaced;", true},
        {"    int size() const { return size_; }", false},
        {"    QCoro::Task<> newGame(std::optional<int> size = std::nullopt);", false},
        {"    HumanRank rank = defaultHumanRank();", true},
        {"    void setHooks(Hooks hooks) { hooks_ = std::move(hooks); }", false},
        {"    using EngineFactory = std::function<QCoro::Task<std::unique_ptr<GoEngine>>()>;", false},
        {"    friend struct GameControllerTestSeam;", false},
        {"    static constexpr int visitsMove = 40;", false},
        {"        std::function<QString()> listenerName;", false},  // inside a nested struct
        {"    };", false},
        {"    // int size = 19;", false},
        {"                                    int initialStep = 1);", false},
    };
    for (const auto &[line, data] : cases)
        EXPECT_EQ(declaresData(QString::fromUtf8(line)), data) << line;
}

TEST(ControllerSurface, NoPublicDataMember)
{
    QFile file(QStringLiteral(QUORVEL_SOURCE_DIR "/app/controller/game_controller.h"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    const QStringList lines = publicLines(QString::fromUtf8(file.readAll()));
    ASSERT_GT(lines.size(), 100) << "the class was not found";
    QStringList found;
    for (const QString &line : lines)
        if (declaresData(line))
            found << line.trimmed();
    EXPECT_TRUE(found.isEmpty()) << "the controller's state is read through const accessors:\n"
                                 << found.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
