// Every process-wide variable of the product's libraries (libApp, libToolkit, libToolkitWidgets)
// is known by name. The libraries' own symbols in their writable data sections (.data, .bss and
// their thread-local kin) are the variables a test can leave changed; each has a row below that
// says what it is: reset by a registration (process_reset.h, named), a constant (built at start,
// never changed), a cache (of what does not change in a run, so that no test sees another's
// answer), or kept once per process, and why. A variable added without a row fails here by name,
// not as some later test that trips over what an earlier one left.
//
// What the compiler, Qt's tools and the runtime make is left out by its name, since the product
// chose none of it: see madeByTheTools. Read-only sections (.rodata, and .data.rel.ro, which is
// written only by the loader) hold constants by construction, and are not looked at.
#include "toolkit/process_reset.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

enum class Kind {
    reset,           // `what` names its registered reset
    constant,        // built at start, never changed
    cache,           // `what` says of what, and what keeps it right from one test to the next
    oncePerProcess,  // kept for the process's life: `what` says why
};

// A row stands for every variable of its name (an anonymous namespace's "kAccent" in each file
// that has one). A name that several resettable variables share (each singleton's "made") lists
// one registration for each, separated by '|', so that one more of that name needs its own.
struct Row {
    const char *symbol;  // as `nm -C` names it
    Kind kind;
    const char *what;
};

std::vector<std::string> registrationsOf(const Row &row)
{
    std::vector<std::string> names;
    std::string rest = row.what;
    for (std::size_t bar; (bar = rest.find('|')) != std::string::npos; rest = rest.substr(bar + 1))
        names.push_back(rest.substr(0, bar));
    names.push_back(rest);
    return names;
}

// clang-format off
const std::vector<Row> &rows()
{
    static const std::vector<Row> table{
        // libApp: reset before each test by a registration
        {"(anonymous namespace)::made", Kind::reset,
         "AuthService|DeviceService|GameRecordService|NoticeService"},
        {"AuthService::instance()::service", Kind::reset,
         "AuthService"},
        {"DeviceService::instance()::service", Kind::reset,
         "DeviceService"},
        {"GameRecordService::instance()::service", Kind::reset,
         "GameRecordService"},
        {"NoticeService::instance()::service", Kind::reset,
         "NoticeService"},
        {"GameResumeStore::instance()::store", Kind::reset,
         "GameResumeStore"},
        {"SupportContactService::instance()::service", Kind::reset,
         "SupportContactService"},
        {"FeedUpdater::instance()::updater", Kind::reset,
         "update feed address"},
        {"(anonymous namespace)::loaded", Kind::reset,
         "AppConfig"},
        {"(anonymous namespace)::setup", Kind::reset,
         "UpdaterService"},
        {"(anonymous namespace)::started", Kind::reset,
         "application entry"},
        {"(anonymous namespace)::timings", Kind::reset,
         "toast timings"},
        {"(anonymous namespace)::draft()::kept", Kind::reset,
         "feedback draft"},
        {"(anonymous namespace)::command()::program", Kind::reset,
         "link opener command"},
        {"backend::(anonymous namespace)::limitCaps", Kind::reset,
         "backend limit caps"},
        {"focus_ring::(anonymous namespace)::byKeyboard", Kind::reset,
         "focus ring"},
        {"focus_ring::(anonymous namespace)::ring", Kind::reset,
         "focus ring"},
        {"voice_module::(anonymous namespace)::state()::instance", Kind::reset,
         "voice module path"},
        {"web_module::(anonymous namespace)::state()::instance", Kind::reset,
         "web module path"},
        // libApp: caches, each of what is the same in every test or keyed by what it depends on
        {"(anonymous namespace)::cachedDataDir", Kind::cache,
         "the data folder made for a HOME, kept with that HOME"},
        {"(anonymous namespace)::heights()::measured", Kind::cache,
         "row heights, kept with the font they were measured for"},
        {"(anonymous namespace)::heights()::measuredFor", Kind::cache,
         "the font the row heights were measured for"},
        {"(anonymous namespace)::renderer(Icon, unsigned int)::cache", Kind::cache,
         "parsed icons by icon and ink, from the built-in files"},
        {"(anonymous namespace)::stoneSprite(Stone, double, double)::sprites", Kind::cache,
         "stone images by colour, radius and pixel ratio"},
        {"BoardPainter::drawText(QPainter&, QString const&, QPointF, double, QColor, int)::base", Kind::cache,
         "the application font the label font was made from"},
        {"BoardPainter::drawText(QPainter&, QString const&, QPointF, double, QColor, int)::last", Kind::cache,
         "the label font, for the font, size and weight kept beside it"},
        {"BoardPainter::drawText(QPainter&, QString const&, QPointF, double, QColor, int)::lastSize", Kind::cache,
         "the size the label font was made for"},
        {"BoardPainter::drawText(QPainter&, QString const&, QPointF, double, QColor, int)::lastWeight", Kind::cache,
         "the weight the label font was made for"},
        {"worstBannerText(QFont const&)::cached", Kind::cache,
         "the banner's widest idle text, for the font kept beside it"},
        {"worstBannerText(QFont const&)::measuredFor", Kind::cache,
         "the font the widest idle text was measured for"},
        // libApp: kept for the process, and why
        {"(anonymous namespace)::asking", Kind::oncePerProcess,
         "whether the question of reading aloud is on screen: set and cleared by that question's own scope, which a test ends (the test main fails a test that leaves its work running)"},
        {"(anonymous namespace)::waitingForAnswer", Kind::oncePerProcess,
         "the callers waiting for that question: handed on when its scope ends, as above"},
        {"(anonymous namespace)::currentEntry", Kind::oncePerProcess,
         "a weak pointer to the toast on screen, null once that toast goes with its window"},
        {"(anonymous namespace)::currentTimer", Kind::oncePerProcess,
         "a weak pointer to the timer of the toast on screen, null once it goes"},
        {"EngineFileNotes::instance()::notes", Kind::oncePerProcess,
         "the sender of the engine files' notes: a signal, without state"},
        // libApp: constants, built at start and never changed
        {"(anonymous namespace)::columns", Kind::constant, ""},
        {"(anonymous namespace)::isSentenceMark(QChar)::marks", Kind::constant, ""},
        {"(anonymous namespace)::kAccent", Kind::constant, ""},
        {"(anonymous namespace)::kAskForReport", Kind::constant, ""},
        {"(anonymous namespace)::kAuthPath", Kind::constant, ""},
        {"(anonymous namespace)::kBlunder", Kind::constant, ""},
        {"(anonymous namespace)::kCodeHint", Kind::constant, ""},
        {"(anonymous namespace)::kDark", Kind::constant, ""},
        {"(anonymous namespace)::kDisabled", Kind::constant, ""},
        {"(anonymous namespace)::kErrorRed", Kind::constant, ""},
        {"(anonymous namespace)::kFaint", Kind::constant, ""},
        {"(anonymous namespace)::kGreen", Kind::constant, ""},
        {"(anonymous namespace)::kGrey", Kind::constant, ""},
        {"(anonymous namespace)::kGreyText", Kind::constant, ""},
        {"(anonymous namespace)::kLoginHint", Kind::constant, ""},
        {"(anonymous namespace)::kMistake", Kind::constant, ""},
        {"(anonymous namespace)::kNames", Kind::constant, ""},
        {"(anonymous namespace)::kPlaceholder", Kind::constant, ""},
        {"(anonymous namespace)::kRed", Kind::constant, ""},
        {"(anonymous namespace)::kText", Kind::constant, ""},
        {"(anonymous namespace)::kWhat", Kind::constant, ""},
        {"(anonymous namespace)::rankMark(int)::marks", Kind::constant, ""},
        {"(anonymous namespace)::reasonFirst(QString const&)::blanks", Kind::constant, ""},
        {"(anonymous namespace)::reasonFirst(QString const&)::path", Kind::constant, ""},
        {"(anonymous namespace)::releases()::table", Kind::constant, ""},
        {"(anonymous namespace)::saysSomethingWentWrong(QString const&)::warning", Kind::constant, ""},
        {"(anonymous namespace)::saysSomethingWentWrong(QString const&)::wrong", Kind::constant, ""},
        {"(anonymous namespace)::streamPath", Kind::constant, ""},
        {"(anonymous namespace)::loaderReasonText(QString const&)::loading", Kind::constant, ""},
        {"(anonymous namespace)::loaderReasonText(QString const&)::version", Kind::constant, ""},
        {"GoBoard::neighbourTableFor(int)::tables", Kind::constant, "the neighbours of every board size, made at first use"},
        {"configRefusalText(QString const&, QString const&)::line", Kind::constant, ""},
        {"isConfigRefusal(QString const&)::config", Kind::constant, ""},
        {"shownConfigRefusal(QString const&)::quoted", Kind::constant, ""},
        {"BoardBrief::zoneName(int)::names", Kind::constant, ""},
        {"GameLayoutArea::keepFocusFrom(QWidget*)::kCounterparts", Kind::constant, ""},
        {"GroupInfo::statusOf(double)::words", Kind::constant, ""},
        {"KataGoProcess::onErrorLine(QString const&)::ready", Kind::constant, ""},
        {"MoveFacts::describePoint(Point, int)::numerals", Kind::constant, ""},
        {"QuestionContext::asksAboutGame(QString const&)::pattern", Kind::constant, ""},
        {"QuestionContext::coordsInQuestion(QString const&, int)::letters", Kind::constant, ""},
        {"QuestionContext::coordsInQuestion(QString const&, int)::pattern", Kind::constant, ""},
        {"QuestionContext::nthMove(QString const&)::pattern", Kind::constant, ""},
        {"analysisConfigText(QString const&, QString const&, QString const&)::logDir", Kind::constant, ""},
        {"analysisConfigText(QString const&, QString const&, QString const&)::logGtp", Kind::constant, ""},
        {"analysisConfigText(QString const&, QString const&, QString const&)::logSearch", Kind::constant, ""},
        {"analysisConfigText(QString const&, QString const&, QString const&)::reportAs", Kind::constant, ""},
        {"analysisConfigText(QString const&, QString const&, QString const&)::rules", Kind::constant, ""},
        {"avatar_rules::presets()::list", Kind::constant, ""},
        {"bundlePlayConfigText(QString const&, QString const&)::homeDataDir", Kind::constant, ""},
        {"bundlePlayConfigText(QString const&, QString const&)::homeDataDirStart", Kind::constant, ""},
        {"bundlePlayConfigText(QString const&, QString const&)::logDir", Kind::constant, ""},
        {"exitReasonLine(QList<QString> const&)::ready", Kind::constant, ""},
        {"game_texts::prettyResult(std::optional<QString> const&)::resign", Kind::constant, ""},
        {"game_texts::prettyResult(std::optional<QString> const&)::whole", Kind::constant, ""},
        {"exitReasonText(QString const&)::missing", Kind::constant, ""},
        {"exitReasonText(QString const&)::model", Kind::constant, ""},
        {"exitReasonText(QString const&)::network", Kind::constant, ""},
        {"hardware_probe::gpuNames(QString const&)::revision", Kind::constant, ""},
        {"humanRanks()::ranks", Kind::constant, ""},
        {"kRankUnavailableText", Kind::constant, ""},
        {"llm_texts::chatSystemWithBrief(QString const&)::lines", Kind::constant, ""},
        {"llm_texts::isCallable(QString const&)::autoNickname", Kind::constant, ""},
        {"llm_texts::isCallable(QString const&)::nameLike", Kind::constant, ""},
        {"llm_texts::parseStreamLine(QStringView)::prefix", Kind::constant, ""},
        {"parseBackendBanner(QList<QString> const&)::metal", Kind::constant, ""},
        {"parseBackendBanner(QList<QString> const&)::openCl", Kind::constant, ""},
        {"parseFinalScore(QStringView)::score", Kind::constant, ""},
        {"parseRawNnEval(QStringView, int)::blanks", Kind::constant, ""},
        {"playConfigText(QString const&, QString const&, QString const&)::logDir", Kind::constant, ""},
        {"private_file::(anonymous namespace)::temporaryName()::pattern", Kind::constant, ""},
        {"private_file::isLeftoverTemporary(QString const&, QList<QString> const&)::known", Kind::constant, ""},
        {"theme::resolveRoles(QString const&)::token", Kind::constant, ""},
        {"toolkit::file_channel::kFileName", Kind::constant, ""},
        {"toolkit::file_channel::kFolder", Kind::constant, ""},
        {"toolkit::file_channel::kName", Kind::constant, ""},
        {"toolkit::file_channel::kOpenDialog", Kind::constant, ""},
        {"toolkit::file_channel::kSaveDialog", Kind::constant, ""},
        {"toolkit::sound_channel::kName", Kind::constant, ""},
        {"toolkit::sound_channel::kPath", Kind::constant, ""},
        {"toolkit::sound_channel::kPlayStone", Kind::constant, ""},
        {"toolkit::sound_channel::kRate", Kind::constant, ""},
        {"toolkit::sound_channel::kSayText", Kind::constant, ""},
        {"toolkit::sound_channel::kSpeak", Kind::constant, ""},
        {"toolkit::sound_channel::kStartBgm", Kind::constant, ""},
        {"toolkit::sound_channel::kStopBgm", Kind::constant, ""},
        {"toolkit::sound_channel::kStopSpeak", Kind::constant, ""},
        {"toolkit::sound_channel::kText", Kind::constant, ""},
        {"toolkit::sound_channel::kVoice", Kind::constant, ""},
        // libToolkit and libToolkitWidgets
        {"toolkit::(anonymous namespace)::gMessenger", Kind::reset,
         "messenger"},
        {"toolkit::(anonymous namespace)::made", Kind::reset,
         "licence collectors"},
        {"toolkit::LicenceRegistry::instance()::registry", Kind::reset,
         "licence collectors"},
        {"toolkit::(anonymous namespace)::kArgsKey", Kind::constant,
         ""},
        {"toolkit::(anonymous namespace)::kMethodKey", Kind::constant,
         ""},
        {"toolkit::(anonymous namespace)::registry()::made", Kind::oncePerProcess,
         "the resets themselves, registered before main()"},
        {"toolkit::(anonymous namespace)::running", Kind::oncePerProcess,
         "the detached work still running: the test main waits for it to end at each test's end and fails a test that leaves any"},
        {"toolkit::rootNavigatorKey", Kind::oncePerProcess,
         "a weak handle on the application's navigator, set by the navigator made with it and null once that goes"},
    };
    return table;
}
// clang-format on

struct Variable {
    std::string library;
    std::string symbol;
};

// Whether the symbol is one the compiler, the runtime or Qt's tools made rather than a variable
// of the product's own:
// - a name with a dot: the compiler's local labels ("completed.0", "DW.ref.__gxx_personality_v0");
// - a name reserved for the implementation (an underscore first, in the global namespace):
//   "__dso_handle", "_GLOBAL_OFFSET_TABLE_", the linker's "_end", the sanitizers' own;
// - "guard variable for X": the flag of X's one-time initialisation, which comes with X (X has
//   its own row);
// - the standard library's ("std::__ioinit") and Qt's templates made for a type of the product
//   (QtPrivate::, the metatype id Qt keeps in QMetaTypeId<T> and its kin), moc's tables
//   (qt_meta_, staticMetaObject) and rcc's registration of the resources ("dummy" in an
//   anonymous namespace of a qrc_ source).
bool madeByTheTools(const std::string &symbol)
{
    const auto startsWith = [&symbol](const char *prefix) { return symbol.rfind(prefix, 0) == 0; };
    if (symbol.find('.') != std::string::npos)
        return true;
    if (startsWith("_"))
        return true;
    if (startsWith("guard variable for ") || startsWith("std::") || startsWith("QtPrivate::")
        || startsWith("QMetaTypeId") || startsWith("qt_meta_") || startsWith("vtable for ")
        || startsWith("typeinfo for ") || startsWith("typeinfo name for "))
        return true;
    const std::string metaObject = "::staticMetaObject";
    if (symbol.size() >= metaObject.size()
        && symbol.compare(symbol.size() - metaObject.size(), metaObject.size(), metaObject) == 0)
        return true;
    return symbol == "(anonymous namespace)::dummy";
}

// The variables in writable data of one `nm -C --defined-only --format=sysv` listing: a line is
// "name|value|class|type|size|line|section", the name demangled (it may hold a '|' itself, as in
// an operator's name, so the fields are counted from the end).
std::vector<std::string> writableVariables(const std::string &listing)
{
    static const std::set<std::string> writable{".data", ".bss", ".tdata", ".tbss"};
    std::vector<std::string> found;
    std::size_t start = 0;
    while (start < listing.size()) {
        std::size_t end = listing.find('\n', start);
        if (end == std::string::npos)
            end = listing.size();
        std::string line = listing.substr(start, end - start);
        start = end + 1;
        std::vector<std::string> fields;
        std::size_t cut = line.size();
        for (int i = 0; i < 6; ++i) {
            const std::size_t bar = cut == 0 ? std::string::npos : line.rfind('|', cut - 1);
            if (bar == std::string::npos)
                break;
            fields.push_back(line.substr(bar + 1, cut - bar - 1));
            cut = bar;
        }
        if (fields.size() < 6)
            continue;
        const auto trimmed = [](std::string text) {
            const std::size_t first = text.find_first_not_of(' ');
            const std::size_t last = text.find_last_not_of(' ');
            return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
        };
        const std::string section = trimmed(fields[0]);
        const std::string name = trimmed(line.substr(0, cut));
        if (writable.count(section) && !name.empty() && !madeByTheTools(name))
            found.push_back(name);
    }
    return found;
}

std::vector<Variable> productVariables()
{
    std::vector<Variable> all;
    for (const char *path : {QUORVEL_APP_LIBRARY, QUORVEL_TOOLKIT_LIBRARY, QUORVEL_TOOLKIT_WIDGETS_LIBRARY}) {
        const QString library = QString::fromUtf8(path);
        QProcess nm;
        nm.start(QStringLiteral(QUORVEL_NM), {"-C", "--defined-only", "--format=sysv", library});
        EXPECT_TRUE(nm.waitForFinished(60000)) << library.toStdString();
        EXPECT_EQ(nm.exitCode(), 0) << library.toStdString() << ": " << nm.readAllStandardError().toStdString();
        const std::string name = library.section('/', -1).toStdString();
        for (const std::string &symbol : writableVariables(nm.readAllStandardOutput().toStdString()))
            all.push_back({name, symbol});
    }
    EXPECT_GT(all.size(), 10u);  // the libraries were read
    return all;
}

}  // namespace

TEST(ProcessVariables, ToolsOwnSymbolsAreToldFromTheProducts)
{
    const struct {
        const char *symbol;
        bool tools;
    } cases[] = {
        {"completed.0", true},
        {"DW.ref.__gxx_personality_v0", true},
        {"__dso_handle", true},
        {"_GLOBAL_OFFSET_TABLE_", true},
        {"guard variable for toolkit::LicenceRegistry::instance()::registry", true},
        {"std::__ioinit", true},
        {"QtPrivate::QMetaTypeInterfaceWrapper<toolkit::BinaryMessenger>::metaType", true},
        {"QMetaTypeId<Notice>::qt_metatype_id()::metatype_id", true},
        {"GamePage::staticMetaObject", true},
        {"(anonymous namespace)::dummy", true},
        {"toolkit::LicenceRegistry::instance()::registry", false},
        {"(anonymous namespace)::started", false},
        {"focus_ring::(anonymous namespace)::byKeyboard", false},
        {"kRankUnavailableText", false},
        {"_end", true},
        {"QMetaTypeIdQObject<QProcess::ExitStatus, 16>::qt_metatype_id()::metatype_id", true},
        {"(anonymous namespace)::dummyBoard", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(madeByTheTools(c.symbol), c.tools) << c.symbol;
}

TEST(ProcessVariables, OnlyWritableDataIsRead)
{
    const std::string listing =
        "toolkit::(anonymous namespace)::gMessenger|0000000000020a40|   b  |            OBJECT|0000000000000008|     |.bss\n"
        "Icons::kNames|0000000000020000|   d  |            OBJECT|0000000000000010|     |.data.rel.ro\n"
        "kTable|0000000000010000|   r  |            OBJECT|0000000000000010|     |.rodata\n"
        "counter|0000000000020000|   D  |            OBJECT|0000000000000004|     |.data\n"
        "perThread|0000000000000000|   b  |               TLS|0000000000000004|     |.tbss\n"
        "completed.0|0000000000020a48|   b  |            OBJECT|0000000000000001|     |.bss\n"
        "f()|0000000000001000|   T  |              FUNC|0000000000000010|     |.text\n"
        "bool operator|<a>(a, a)::seen|0000000000020a50|   b  |            OBJECT|0000000000000001|     |.bss\n"
        "Name                  Value           Class        Type         Size             Line  Section\n";
    EXPECT_EQ(writableVariables(listing),
              (std::vector<std::string>{"toolkit::(anonymous namespace)::gMessenger", "counter", "perThread",
                                        "bool operator|<a>(a, a)::seen"}));
}

// The test a maintainer meets when adding a process-wide variable: it names the variable and asks
// for its row.
TEST(ProcessVariables, EveryVariableHasARow)
{
    std::map<std::string, const Row *> byName;
    for (const Row &row : rows())
        EXPECT_TRUE(byName.emplace(row.symbol, &row).second) << "two rows for \"" << row.symbol << "\"";
    std::map<std::string, std::size_t> seen;
    for (const Variable &variable : productVariables()) {
        ++seen[variable.symbol];
        EXPECT_TRUE(byName.count(variable.symbol))
            << "no row for the process-wide variable \"" << variable.symbol << "\" of " << variable.library
            << ": give it a row in tests/support/process_variables_test.cpp saying what it is (reset by a "
               "registration, a constant, a cache, or kept once per process and why)";
    }
    for (const Row &row : rows()) {
        EXPECT_TRUE(seen.count(row.symbol)) << "the row \"" << row.symbol << "\" names no variable of the libraries";
        if (row.kind == Kind::reset && seen.count(row.symbol)) {
            EXPECT_EQ(seen[row.symbol], registrationsOf(row).size())
                << "\"" << row.symbol << "\": one registration in its row for each variable of that name";
        }
    }
}

TEST(ProcessVariables, RowsSayWhatTheirVariablesAre)
{
    const std::vector<std::string> registered = toolkit::processResetNames();
    for (const Row &row : rows()) {
        if (row.kind == Kind::reset) {
            for (const std::string &name : registrationsOf(row))
                EXPECT_NE(std::find(registered.begin(), registered.end(), name), registered.end())
                    << row.symbol << ": no reset is registered as \"" << name << "\"";
        } else if (row.kind != Kind::constant) {
            EXPECT_NE(std::string(row.what), "") << row.symbol << ": say what it keeps and why";
        }
    }
}
