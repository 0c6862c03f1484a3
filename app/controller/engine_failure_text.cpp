#include "controller/engine_failure_text.h"

#include "engine/engine_exit.h"

#include <QRegularExpression>
#include <QStringList>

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
        // A process that ended: its own reason first (a network or a library it could not load, a
        // configuration it refused, in the player's words), then how it ended when that fits (the
        // tooltip has it always).
        text = failure->configFile.isEmpty() ? reasonFirst(exitReasonText(failure->reason.trimmed()))
                                             : configRefusalText(failure->configFile, failure->reason);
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
