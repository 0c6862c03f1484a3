#include "engine/engine_exit.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <csignal>

namespace {

const QString kWhat = QStringLiteral("what():");

// A line that says something went wrong: KataGo's errors and exceptions, the loader's words, the
// runtime's end of an uncaught exception. A warning is KataGo going on, not ending.
bool saysSomethingWentWrong(const QString &text)
{
    static const QRegularExpression warning(QStringLiteral("^WARNING\\b"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression
        wrong(QStringLiteral("\\b(?:errors?|exception|failed|failure|fatal|could not|cannot|can't|unable to|"
                             "terminate called|aborted|segmentation fault|assertion|out of memory)\\b|"
                             // the loader's line for a library older than the program needs
                             "\\bversion \\S+ not found\\b"),
              QRegularExpression::CaseInsensitiveOption);
    if (text.startsWith(kWhat))
        return true;
    return !warning.match(text).hasMatch() && wrong.match(text).hasMatch();
}

QString nameOf(const QString &path)
{
    return QFileInfo(path).fileName();
}

}  // namespace

QString exitReasonLine(const QStringList &errorLines)
{
    // KataGo's start-up log ends with this line: what came before it is no reason for a later end.
    static const QString ready = QStringLiteral("GTP ready, beginning main protocol loop");
    qsizetype from = 0;
    for (qsizetype i = errorLines.size(); i-- > 0;) {
        if (errorLines.at(i).trimmed() == ready) {
            from = i + 1;
            break;
        }
    }
    qsizetype seen = 0;
    for (qsizetype i = errorLines.size(); i-- > from && seen < kExitReasonWindow;) {
        const QString text = errorLines.at(i).trimmed();
        if (text.isEmpty())
            continue;
        ++seen;
        if (!saysSomethingWentWrong(text))
            continue;
        // An uncaught exception's text comes as "  what():  " and the reason; the prefix tells the
        // player nothing.
        return text.startsWith(kWhat) ? text.mid(kWhat.size()).trimmed() : text;
    }
    return {};
}

QString exitEndingText(int exitCode)
{
    int signal = 0;
    if (exitCode < 0)
        signal = -exitCode;
    else if (exitCode > 128 && exitCode <= 128 + 64)
        signal = exitCode - 128;
    switch (signal) {
    case 0:
        return QStringLiteral("AI 引擎进程已退出（退出码 %1）").arg(exitCode);
    case SIGKILL:
        return QStringLiteral("AI 引擎进程被系统强行结束（信号 9，常见原因是内存不足）");
    case SIGSEGV:
    case SIGABRT:
    case SIGBUS:
    case SIGILL:
    case SIGFPE:
    case SIGTRAP:
    case SIGSYS:
        return QStringLiteral("AI 引擎进程崩溃了（信号 %1）").arg(signal);
    default:
        return QStringLiteral("AI 引擎进程被信号 %1 终止").arg(signal);
    }
}

namespace {

// The dynamic loader's line, in the player's words: the library by its file name and what to do.
// Empty for any other line.
QString loaderReasonText(const QString &line)
{
    // "/…/katago: /lib/x86_64-linux-gnu/libc.so.6: version `GLIBC_2.38' not found (required by /…/katago)":
    // the program was built against a newer system than this one.
    static const QRegularExpression
        version(QStringLiteral("([^\\s:]+): version [`'\u2018]([^'`\u2019]+)['\u2019] not found \\(required by"));
    if (const auto found = version.match(line); found.hasMatch())
        return QStringLiteral("运行库 %1 版本太旧（缺少 %2）：请换用为本系统编译的 KataGo")
            .arg(nameOf(found.captured(1)), found.captured(2));

    // "/…/katago: error while loading shared libraries: libzip.so.4: cannot open shared object file:
    // No such file or directory"; a library found but unusable is named by its path
    // ("…: /opt/lib/libzip.so.4: file too short").
    static const QRegularExpression loading(QStringLiteral("error while loading shared libraries: ([^:]+): (.*)$"));
    const auto found = loading.match(line);
    if (!found.hasMatch())
        return {};
    const QString library = nameOf(found.captured(1).trimmed());
    const QString problem = found.captured(2);
    if (problem.startsWith(QStringLiteral("cannot open shared object file")))
        return QStringLiteral("缺少运行库 %1：请安装它，或设置 LD_LIBRARY_PATH 指向它所在的文件夹").arg(library);
    QString why;
    if (problem.startsWith(QStringLiteral("file too short")))
        why = QStringLiteral("（文件不完整）");
    else if (problem.startsWith(QStringLiteral("wrong ELF class")))
        why = QStringLiteral("（32 位与 64 位不符）");
    else if (problem.startsWith(QStringLiteral("invalid ELF header")))
        why = QStringLiteral("（不是有效的运行库）");
    return QStringLiteral("运行库 %1 无法加载%2：请重新安装它，或设置 LD_LIBRARY_PATH 指向完好的副本").arg(library, why);
}

}  // namespace

QString exitReasonText(const QString &reasonLine)
{
    if (QString loader = loaderReasonText(reasonLine); !loader.isEmpty())
        return loader;

    // A network KataGo could not read: "Error loading or parsing model file /…/normal.bin.gz: Error
    // while ungzipping file, … File: /…/normal.bin.gz". Which of the two networks it is must show.
    static const QRegularExpression model(QStringLiteral("model|ungzipping"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression network(QStringLiteral("(/[^\\s'\":,;]+\\.(?:bin\\.gz|txt\\.gz|bin|gz))"));
    if (model.match(reasonLine).hasMatch()) {
        QString path;
        for (auto it = network.globalMatch(reasonLine); it.hasNext();)
            path = it.next().captured(1);
        if (!path.isEmpty()) {
            static const QRegularExpression missing(QStringLiteral("could not find|no such file"),
                                                    QRegularExpression::CaseInsensitiveOption);
            if (missing.match(reasonLine).hasMatch())
                return QStringLiteral("找不到模型文件 %1：请把它放回原处").arg(nameOf(path));
            return QStringLiteral("模型文件 %1 已损坏或不完整，AI 引擎读不了它：请重新复制或下载这个文件")
                .arg(nameOf(path));
        }
    }
    return reasonLine;
}

bool isConfigRefusal(const QString &reasonLine)
{
    static const QRegularExpression config(QStringLiteral("\\bconfig file\\b|\\bspecified multiple times in\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    return config.match(reasonLine).hasMatch();
}

QString shownConfigRefusal(const QString &reasonLine)
{
    // The file's own line follows "in config file:"; it tells the player nothing the file does not.
    static const QRegularExpression quoted(QStringLiteral("^(.*\\bin config file)\\s*:.*$"),
                                           QRegularExpression::CaseInsensitiveOption);
    QString shown = reasonLine;
    if (const auto found = quoted.match(reasonLine); found.hasMatch())
        shown = found.captured(1);
    constexpr qsizetype kLongest = 160;
    if (shown.size() > kLongest)
        shown = shown.left(kLongest - 1) + QStringLiteral("…");
    for (QChar &c : shown)
        if (!c.isPrint() || c == QChar::ReplacementCharacter)
            c = QLatin1Char('?');
    return shown;
}

QString configRefusalText(const QString &configPath, const QString &reasonLine)
{
    static const QRegularExpression line(QStringLiteral("\\bline (\\d+)\\b"),
                                         QRegularExpression::CaseInsensitiveOption);
    const auto found = line.match(reasonLine);
    const QString where = found.hasMatch() ? QStringLiteral("（第 %1 行有误）").arg(found.captured(1)) : QString();
    return QStringLiteral("读不了配置文件 %1%2：删除它即可恢复自带设置").arg(nameOf(configPath), where);
}

QString configRefusalPlace(const QString &configPath)
{
    // The folder as the player knows it: under the home folder, from "~".
    QString folder = QFileInfo(configPath).absolutePath();
    const QString home = QDir::homePath();
    if (folder == home || folder.startsWith(home + QLatin1Char('/')))
        folder = QLatin1Char('~') + folder.mid(home.size());
    return QStringLiteral("它在 %1").arg(folder);
}
