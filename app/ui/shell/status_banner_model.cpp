#include "ui/shell/status_banner_model.h"

#include "engine/engine_types.h"
#include "ui/kit/theme.h"

#include <QFontMetricsF>

namespace {

std::optional<BannerLook> tableRow(const BannerState &s)
{
    if (s.studyMode && !s.reviewing && !s.errorMessage && !s.engineStartingNotice && !s.noticeTitle)
        return std::nullopt;
    const QString brownText = QStringLiteral("黑白都由你落子，慢慢摆、慢慢试");
    if (s.setupMode)
        return BannerLook{BannerIcon::touchApp, QStringLiteral("摆棋中 · 点棋盘放子 · 点同色的子擦掉它"), kBannerBlue};
    if (s.hasSetup && !s.errorMessage)
        return BannerLook{BannerIcon::school, brownText, kBannerBrown};
    if (s.errorMessage)
        return BannerLook{BannerIcon::error, shortError(*s.errorMessage), kBannerRed};
    if (s.vsAI) {
        if (s.engineRestarting)
            return BannerLook{BannerIcon::restart, QStringLiteral("AI 引擎意外退出，正在自动重启并恢复棋局…"), kBannerBrown};
        if (s.engineStartingNotice && s.engineFirstRunNotice)
            return BannerLook{BannerIcon::hourglass,
                              QStringLiteral("首次运行正在优化 AI 引擎，机器越老越慢，请耐心等待、不要关闭——只需这一次"),
                              kBannerBrown};
        if (s.engineStartingNotice)
            return BannerLook{BannerIcon::hourglass,
                              QStringLiteral("正在启动 AI 引擎…（首次需加载模型，配置一般的电脑会稍慢，属正常现象）"),
                              kBannerBrown};
        if (s.aiThinking)
            return BannerLook{BannerIcon::smartToy, QStringLiteral("AI 思考中…"), kBannerGreen};
        if (s.noticeTitle)
            return BannerLook{BannerIcon::campaign, *s.noticeTitle, kBannerNoticeGreen, true};
        QString text = s.rankLabel + QStringLiteral(" · ")
                       + (s.humanBlack ? QStringLiteral("你执黑 · 先手") : QStringLiteral("你执白 · AI 先手"));
        if (s.capturedByBlack + s.capturedByWhite >= 1)
            text += QStringLiteral(" · 黑提 %1 · 白提 %2").arg(s.capturedByBlack).arg(s.capturedByWhite);
        return BannerLook{BannerIcon::smartToy, text, kBannerGreen};
    }
    return BannerLook{BannerIcon::people, QStringLiteral("黑白都由你落子，AI 不应手"), kBannerBrown};
}

}  // namespace

std::optional<BannerLook> bannerLook(const BannerState &s)
{
    auto look = tableRow(s);
    if (look)
        look->idle = !s.errorMessage && !s.engineStartingNotice && !s.aiThinking && !s.setupMode && !s.noticeTitle;
    return look;
}

QString shortError(const QString &message)
{
    QString text = message;
    const QString prefix = QStringLiteral("GoEngineException: ");
    if (const auto at = text.indexOf(prefix); at >= 0)
        text.remove(at, prefix.size());
    const QString lower = text.toLower();
    if (lower.contains(QStringLiteral("bad cpu type")))
        return QStringLiteral("AI 引擎与你的 Mac 处理器不匹配（当前安装包只支持 Apple 芯片，不支持 Intel 芯片的 Mac）。已反馈给我们，修好后会通知你。");
    if (lower.contains(QStringLiteral("permission denied")) || lower.contains(QStringLiteral("operation not permitted")))
        return QStringLiteral("AI 引擎没有执行权限，可能被安全软件拦下了。把 app 拖进「应用程序」文件夹再打开通常能解决。");
    if (lower.contains(QStringLiteral("no such file")))
        return QStringLiteral("安装包里缺少 AI 引擎文件。请从官网重新下载安装。");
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
        for (const HumanRank &rank : humanRanks()) {
            const qreal w = metrics.horizontalAdvance(rank.label);
            if (w > widestWidth) {
                widestWidth = w;
                widest = rank.label;
            }
        }
        return widest + QStringLiteral(" · 你执白 · AI 先手");
    }();
    return cached;
}
