#include "engine/engine_exit.h"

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
                             "terminate called|aborted|segmentation fault|assertion|out of memory)\\b"),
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

QString exitReasonText(const QString &reasonLine)
{
    // The loader: "/…/katago: error while loading shared libraries: libzip.so.4: cannot open shared
    // object file: No such file or directory".
    static const QRegularExpression
        library(QStringLiteral("error while loading shared libraries: ([^:\\s]+): cannot open shared object file"));
    if (const auto found = library.match(reasonLine); found.hasMatch())
        return QStringLiteral("缺少运行库 %1：请安装它，或设置 LD_LIBRARY_PATH 指向它所在的文件夹")
            .arg(found.captured(1));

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
