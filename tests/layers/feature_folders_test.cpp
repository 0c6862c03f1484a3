// The feature folders of the interface (app/ui/*, the kit aside) lean on each other one way only:
// no folder reaches itself again through the includes of others. A cycle makes two features one
// in all but name (neither builds, reads or changes without the other); what both need goes to
// the kit, or below the views when it is no view. The kit itself includes no feature folder, which
// the build refuses (kit_includes_feature).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// For each folder, the folders it includes, each with the first place that does ("file:line").
using Leans = std::map<std::string, std::map<std::string, std::string>>;

// The feature folders `text` includes ("ui/review/..." gives "review"), with their line numbers.
std::vector<std::pair<std::string, int>> featureIncludes(const std::string &text)
{
    static const std::regex include(R"(^\s*#\s*include\s*"ui/([A-Za-z0-9_]+)/)");
    std::vector<std::pair<std::string, int>> found;
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        std::smatch match;
        if (std::regex_search(line, match, include))
            found.emplace_back(match[1].str(), number);
    }
    return found;
}

// One cycle among the folders as the path that closes it ("account -> shell -> account"), each
// step with the place that makes it; empty when there is none.
std::vector<std::string> findCycle(const Leans &leans)
{
    std::map<std::string, int> state;  // 1 on the current path, 2 done
    std::vector<std::string> path;
    std::vector<std::string> cycle;
    std::function<bool(const std::string &)> visit = [&](const std::string &folder) {
        state[folder] = 1;
        path.push_back(folder);
        const auto out = leans.find(folder);
        if (out != leans.end()) {
            for (const auto &[next, place] : out->second) {
                if (state[next] == 1) {
                    const auto from = std::find(path.begin(), path.end(), next);
                    for (auto step = from; step != path.end(); ++step) {
                        const std::string &to = step + 1 == path.end() ? next : *(step + 1);
                        cycle.push_back(*step + " -> " + to + " (" + leans.at(*step).at(to) + ")");
                    }
                    return true;
                }
                if (state[next] == 0 && visit(next))
                    return true;
            }
        }
        state[folder] = 2;
        path.pop_back();
        return false;
    };
    for (const auto &[folder, out] : leans)
        if (state[folder] == 0 && visit(folder))
            return cycle;
    return {};
}

}  // namespace

TEST(FeatureFolders, IncludesOfAFeatureFolderAreRead)
{
    const std::string text = "#include \"ui/kit/theme.h\"\n"
                             "// #include \"ui/chat/chat_panel.h\"\n"
                             "#include \"services/account/avatar_rules.h\"\n"
                             "  #  include \"ui/account/login_dialog.h\"\n"
                             "#include <QWidget>\n";
    EXPECT_EQ(featureIncludes(text), (std::vector<std::pair<std::string, int>>{{"kit", 1}, {"account", 4}}));
}

TEST(FeatureFolders, ACycleIsFoundWithThePlacesThatMakeIt)
{
    const struct {
        const char *name;
        Leans leans;
        std::vector<std::string> cycle;
    } cases[] = {
        {"none", {{"game", {{"shell", "g.cpp:1"}, {"account", "g.cpp:2"}}}, {"shell", {{"account", "s.cpp:3"}}}}, {}},
        {"two folders",
         {{"account", {{"shell", "a.cpp:5"}}}, {"shell", {{"account", "s.cpp:7"}}}},
         {"account -> shell (a.cpp:5)", "shell -> account (s.cpp:7)"}},
        {"round three",
         {{"chat", {{"review", "c.cpp:1"}}}, {"game", {{"chat", "g.cpp:1"}}}, {"review", {{"game", "r.cpp:9"}}}},
         {"chat -> review (c.cpp:1)", "review -> game (r.cpp:9)", "game -> chat (g.cpp:1)"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(findCycle(c.leans), c.cycle) << c.name;
}

TEST(FeatureFolders, NoFeatureFolderReachesItselfAgain)
{
    const std::filesystem::path ui = std::filesystem::path(QUORVEL_SOURCE_DIR) / "app" / "ui";
    Leans leans;
    for (const auto &folder : std::filesystem::directory_iterator(ui)) {
        const std::string name = folder.path().filename().string();
        if (!folder.is_directory() || name == "kit")
            continue;
        leans[name];
        for (const auto &entry : std::filesystem::recursive_directory_iterator(folder.path())) {
            if (!entry.is_regular_file())
                continue;
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            for (const auto &[to, line] : featureIncludes(text.str()))
                if (to != name && to != "kit")
                    leans[name].emplace(to, entry.path().lexically_relative(ui.parent_path().parent_path()).string()
                                                + ":" + std::to_string(line));
        }
    }
    EXPECT_GT(leans.size(), 5u);  // the folders are where the build says
    std::string list;
    for (const std::string &step : findCycle(leans))
        list += "\n  " + step;
    EXPECT_TRUE(list.empty()) << "feature folders include each other round a cycle; move what both need to the "
                                 "kit, or below the views when it is no view:"
                              << list;
}
