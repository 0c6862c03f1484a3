// Rules over the tree's C++ sources that no compiler checks.
//
// No #include climbs out of its folder. A quoted path is looked for beside the including file
// first, so "../engine/engine_types.h" (or "services/../engine/go_engine.h") compiles in a layer
// that may not see the header: the include roots keep the layers apart only while every path names
// a header from a root ("engine/engine_types.h") or beside the file ("dialog_backend.h").
//
// No layer below the ui names a widget module by its path (<QtWidgets/QPushButton>,
// <QtSvgWidgets/QSvgWidget>, QtOpenGLWidgets, QtQuickWidgets, QtMultimediaWidgets): its targets do
// not see Qt Widgets' own folder, so <QPushButton> does not compile there (tests/layers builds one
// that tries), but such a path starts from Qt's common include folder, which they see, and the
// widget module's header finds Qt Widgets' headers by the same path.
//
// No two files share a name, so that a name in a log line, a compiler message or a stack trace
// means one file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::filesystem::path kRoot = QUORVEL_SOURCE_DIR;

// Every C++ file of the tree's source folders. The configure step refuses an ending other than
// .cpp and .h, but the rules here hold for whatever ending a file has.
std::vector<std::filesystem::path> treeSources()
{
    static const std::set<std::string> endings = {".cpp", ".h",   ".cc",  ".cxx", ".c++", ".cp",  ".CPP",
                                                  ".C",   ".c",   ".hpp", ".hh",  ".hxx", ".h++", ".H",
                                                  ".hp",  ".ipp", ".tpp", ".tcc", ".inl", ".ixx", ".cppm"};
    std::vector<std::filesystem::path> sources;
    for (const char *folder : {"app", "toolkit", "runner", "webview", "voice", "tests", "bench"}) {
        for (const auto &entry : std::filesystem::recursive_directory_iterator(kRoot / folder)) {
            const std::filesystem::path &path = entry.path();
            if (entry.is_regular_file() && endings.count(path.extension().string()))
                sources.push_back(path);
        }
    }
    EXPECT_GT(sources.size(), 300u);  // the tree is where the build says
    return sources;
}

// The numbers (from 1) of the lines whose #include path has a ".." step.
std::vector<int> climbingIncludes(const std::string &text)
{
    static const std::regex include(R"(^\s*#\s*include\s*[<"]([^">]*)[">])");
    static const std::regex stepUp(R"((^|/)\.\.(/|$))");
    std::vector<int> found;
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        std::smatch match;
        if (std::regex_search(line, match, include) && std::regex_search(match[1].str(), stepUp))
            found.push_back(number);
    }
    return found;
}

}  // namespace

TEST(IncludePaths, StepsUpAreFoundWhereverThePathHasThem)
{
    const struct {
        const char *text;
        std::vector<int> lines;
    } cases[] = {
        {"#include \"../../engine/engine_types.h\"\n", {1}},
        {"#include \"../account/account_dialog.h\"\n", {1}},
        {"#include \"services/../engine/go_engine.h\"\n", {1}},
        {"  #  include <toolkit/../app/app_globals.h>\n", {1}},
        {"#include \"ui/kit/..\"\n", {1}},
        {"int a;\n#include \"engine/engine_types.h\"\n#include \"../x.h\"\n", {3}},
        {"#include \"engine/engine_types.h\"\n#include <QString>\n#include \"dialog_backend.h\"\n", {}},
        {"#include \"notes..h\"\n#include \"a/..b/c.h\"\n", {}},  // dots in a name are no step
        {"// #include \"../x.h\"\nconst char *s = \"#include \\\"../x.h\\\"\";\n", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(climbingIncludes(c.text), c.lines) << c.text;
}

TEST(IncludePaths, NoSourceOfTheTreeStepsUp)
{
    std::vector<std::string> found;
    for (const std::filesystem::path &path : treeSources()) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        for (int line : climbingIncludes(text.str()))
            found.push_back(path.lexically_relative(kRoot).string() + ":" + std::to_string(line));
    }
    std::string list;
    for (const std::string &place : found)
        list += "\n  " + place;
    EXPECT_TRUE(found.empty()) << "#include paths with \"..\"; name the header from an include root:" << list;
}

// The numbers (from 1) of the lines that include a header of a widget module (Qt Widgets, or a
// module of widgets built on it: QtSvgWidgets, QtOpenGLWidgets...) by its module path.
std::vector<int> widgetModuleIncludes(const std::string &text)
{
    static const std::regex include(R"(^\s*#\s*include\s*[<"]Qt[A-Za-z]*Widgets(/|[">]))");
    std::vector<int> found;
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number)
        if (std::regex_search(line, include))
            found.push_back(number);
    return found;
}

TEST(IncludePaths, WidgetsByTheirModulePathAreFound)
{
    const struct {
        const char *text;
        std::vector<int> lines;
    } cases[] = {
        {"#include <QtWidgets/QPushButton>\n", {1}},
        {"#include <QString>\n# include <QtWidgets>\n", {2}},
        {"#include <QtSvgWidgets/QSvgWidget>\n", {1}},
        {"#include <QtOpenGLWidgets/QOpenGLWidget>\n", {1}},
        {"#include <QtQuickWidgets/QQuickWidget>\n", {1}},
        {"#include <QtMultimediaWidgets/QVideoWidget>\n", {1}},
        {"#include \"QtWebEngineWidgets/QWebEngineView\"\n", {1}},
        {"#include <QtSvgWidgets>\n#include <QtCore/QString>\n", {1}},
        {"#include <QtGui/QImage>\n#include <QWidget>\n", {}},
        {"#include <QtSvg/QSvgRenderer>\n#include <QtMultimedia/QMediaPlayer>\n", {}},
        {"// #include <QtSvgWidgets/QSvgWidget>\n", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(widgetModuleIncludes(c.text), c.lines) << c.text;
}

TEST(IncludePaths, NoLayerBelowTheUiNamesQtWidgets)
{
    std::string list;
    for (const std::filesystem::path &path : treeSources()) {
        const std::string relative = path.lexically_relative(kRoot).string();
        bool below = false;
        // The toolkit's widget part names its headers as every file does (<QWidget>).
        for (const char *folder :
             {"app/core/", "app/engine/", "app/services/", "app/coach/", "app/controller/", "toolkit/"})
            below = below || relative.rfind(folder, 0) == 0;
        if (!below)
            continue;
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        for (int line : widgetModuleIncludes(text.str()))
            list += "\n  " + relative + ":" + std::to_string(line);
    }
    EXPECT_TRUE(list.empty()) << "widgets below the ui:" << list;
}

TEST(FileNames, NoTwoSourcesOfTheTreeShareAName)
{
    std::map<std::string, std::vector<std::string>> byName;
    for (const std::filesystem::path &path : treeSources())
        byName[path.filename().string()].push_back(path.lexically_relative(kRoot).string());
    std::string list;
    for (const auto &[name, paths] : byName) {
        if (paths.size() < 2)
            continue;
        list += "\n  " + name + ":";
        for (const std::string &path : paths)
            list += " " + path;
    }
    EXPECT_TRUE(list.empty()) << "files that share a name; name each by what it holds:" << list;
}
