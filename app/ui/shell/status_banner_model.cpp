#include "ui/shell/status_banner_model.h"

#include "engine/engine_exit.h"
#include "engine/engine_types.h"
#include "ui/kit/theme.h"

#include <QFontMetricsF>
#include <QRegularExpression>

namespace {

std::optional<BannerLook> tableRow(const BannerState &s)
{
    if (s.studyMode && !s.reviewing && !s.errorMessage && !s.engineStartingNotice && !s.noticeTitle)
        return std::nullopt;
    const QString brownText = QStringLiteral("黑白都由你落子，慢慢摆、慢慢试");
    if (s.setupMode)
        return BannerLook{Icon::touchApp, QStringLiteral("摆棋中 · 点棋盘放子 · 点同色的子擦掉它"), kBannerBlue};
    // A free game's review trial: unlike the game itself, every move tried gets the AI's answer.
    if (s.reviewTrialActive && !s.vsAI && !s.errorMessage)
        return BannerLook{Icon::flask, QStringLiteral("试下中：你落一子，AI 应一手"), kBannerBrown};
    if (s.hasSetup && !s.errorMessage)
        return BannerLook{Icon::school, brownText, kBannerBrown};
    if (s.errorMessage) {
        BannerLook look{Icon::error, shortError(*s.errorMessage, s.engineFailure), kBannerRed};
        look.toolTip = fullError(*s.errorMessage);
        return look;
    }
    if (s.vsAI) {
        if (s.engineRestarting)
            return BannerLook{Icon::refresh, QStringLiteral("AI 引擎意外退出，正在自动重启并恢复棋局…"), kBannerBrown};
        if (s.engineStartingNotice && s.engineFirstRunNotice)
            return BannerLook{Icon::hourglass,
                              QStringLiteral("首次运行正在优化 AI 引擎，机器越老越慢，请耐心等待、不要关闭——只需这一次"),
                              kBannerBrown};
        if (s.engineStartingNotice)
            return BannerLook{Icon::hourglass,
                              QStringLiteral("正在启动 AI 引擎…（首次需加载模型，配置一般的电脑会稍慢，属正常现象）"),
                              kBannerBrown};
        if (s.aiThinking)
            return BannerLook{Icon::robot, QStringLiteral("AI 思考中…"), kBannerGreen};
        if (s.noticeTitle)
            return BannerLook{Icon::campaign, *s.noticeTitle, kBannerNoticeGreen, true};
        QString text = (s.rankUnavailable ? kRankUnavailableText : s.rankLabel) + QStringLiteral(" · ")
                       + (s.humanBlack ? QStringLiteral("你执黑 · 先手") : QStringLiteral("你执白 · AI 先手"));
        if (s.capturedByBlack + s.capturedByWhite >= 1)
            text += QStringLiteral(" · 黑提 %1 · 白提 %2").arg(s.capturedByBlack).arg(s.capturedByWhite);
        return BannerLook{Icon::robot, text, kBannerGreen};
    }
    return BannerLook{Icon::people, QStringLiteral("黑白都由你落子，AI 不应手"), kBannerBrown};
}

}  // namespace

std::optional<BannerLook> bannerLook(const BannerState &s)
{
    auto look = tableRow(s);
    if (look)
        look->idle = !s.errorMessage && !s.engineStartingNotice && !s.aiThinking && !s.setupMode && !s.noticeTitle;
    return look;
}

namespace {

// The engine's words with every absolute path named by its file name, the names put first, where
// the cut at 80 characters cannot take them: "… model file /a/b/net.bin.gz: Z_DATA_ERROR" ->
// "net.bin.gz：… model file: Z_DATA_ERROR".
QString reasonFirst(const QString &words)
{
    static const QRegularExpression path(QStringLiteral("(?:^|(?<=[\\s'\"“（(：]))/[^\\s'\"”）),;]+"));
    QStringList names;
    QString rest;
    qsizetype from = 0;
    bool shortened = false;
    for (auto it = path.globalMatch(words); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        QString found = match.captured();
        while (found.endsWith(QLatin1Char(':')) || found.endsWith(QLatin1Char('.')))
            found.chop(1);
        const qsizetype start = match.capturedStart();
        const qsizetype end = start + found.size();
        rest += words.mid(from, start - from);
        from = end;
        shortened = true;
        const QString name = found.section(QLatin1Char('/'), -1);
        // A path in quotes keeps its place, by its name: "path = 'quorvel_gtp.cfg'".
        const QChar quote = start > 0 ? words.at(start - 1) : QChar();
        if ((quote == QLatin1Char('\'') || quote == QLatin1Char('"')) && end < words.size() && words.at(end) == quote) {
            rest += name;
            continue;
        }
        if (!name.isEmpty() && !names.contains(name))
            names.append(name);
    }
    if (!shortened)
        return words;
    rest += words.mid(from);
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    rest = rest.replace(blanks, QStringLiteral(" ")).trimmed();
    rest.replace(QStringLiteral(" :"), QStringLiteral(":"));
    rest.replace(QStringLiteral(" ,"), QStringLiteral(","));
    // "/path/katago: error while …": the program that named itself leaves its colon behind.
    // It is no file the message is about: its name is left out too.
    if (rest.startsWith(QLatin1Char(':'))) {
        rest = rest.mid(1).trimmed();
        if (!names.isEmpty())
            names.removeFirst();
    }
    if (names.isEmpty())
        return rest;
    const QString list = names.join(QStringLiteral("、"));
    if (rest.endsWith(QStringLiteral("：")) || rest.endsWith(QLatin1Char(':')))
        return rest + list;
    return list + QStringLiteral("：") + rest;
}

}  // namespace

QString fullError(const QString &message)
{
    QString text = message;
    const QString prefix = QStringLiteral("GoEngineException: ");
    if (const auto at = text.indexOf(prefix); at >= 0)
        text.remove(at, prefix.size());
    return text;
}

QString shortError(const QString &message, const std::optional<EngineFailure> &failure)
{
    QString text;
    using Kind = EngineFailure::Kind;
    if (failure && failure->kind == Kind::launch) {
        // Why the system could not start the program, by the error's kind: its words may be in
        // any language.
        switch (failure->launch) {
        case EngineFailure::Launch::wrongFormat:
            return QStringLiteral("AI 引擎与这台电脑的处理器不匹配，请换用适合本机的 KataGo。");
        case EngineFailure::Launch::notExecutable:
            return QStringLiteral("AI 引擎没有执行权限，请给 katago 加上执行权限（chmod +x）。");
        case EngineFailure::Launch::missing:
            return QStringLiteral("安装包里缺少 AI 引擎文件。请从官网重新下载安装。");
        case EngineFailure::Launch::other:
            break;
        }
    }
    if (failure && failure->kind == Kind::exited && !failure->reason.isEmpty()) {
        // A process that ended: its own reason first (a network or a library it could not load in
        // the player's words), then how it ended when that fits (the tooltip has it always).
        text = reasonFirst(exitReasonText(failure->reason.trimmed()));
        const QString exit = EngineFailure::exit(failure->exitCode, QString()).text();
        const QString gone = QStringLiteral("AI 引擎已退出");
        if (text.size() + 3 + exit.size() <= 80)
            return text + QStringLiteral(" · ") + exit;
        const qsizetype room = 80 - 3 - gone.size();
        if (text.size() > room)
            text = text.left(room - 1) + QStringLiteral("…");
        return text + QStringLiteral(" · ") + gone;
    } else {
        // The lines after the first (a whole path, the system's words) are for the tooltip.
        text = reasonFirst(fullError(message).section(QLatin1Char('\n'), 0, 0));
    }
    if (text.size() <= 80)
        return text;
    return text.left(80) + QStringLiteral("…");
}

bool bannerFreeForNotice(const BannerState &s)
{
    return !s.setupMode && !s.hasSetup && s.vsAI && !s.errorMessage && !s.engineStartingNotice && !s.aiThinking;
}

QString worstBannerText(const QFont &font)
{
    // Cached once per process, like the banner's fit test expects.
    static const QString cached = [&font] {
        const QFontMetricsF metrics(theme::font(font, 12.5, QFont::Medium));
        QString widest;
        qreal widestWidth = 0;
        QStringList candidates{kRankUnavailableText};
        for (const HumanRank &rank : humanRanks())
            candidates.append(rank.label);
        for (const QString &candidate : candidates) {
            const qreal w = metrics.horizontalAdvance(candidate);
            if (w > widestWidth) {
                widestWidth = w;
                widest = candidate;
            }
        }
        return widest + QStringLiteral(" · 你执白 · AI 先手");
    }();
    return cached;
}
