#pragma once
// Why an engine process ended, in the player's words: the line of its error output that says what
// went wrong, and how the process ended. An ordinary log line ("Initializing board with …", a
// warning) is never a reason: a process killed after one says only how it ended.

#include <QString>
#include <QStringList>

// How many of the last lines of the error output may hold the reason: a reason is written just
// before the end.
inline constexpr qsizetype kExitReasonWindow = 10;

// The error output's line that says something went wrong, among the last kExitReasonWindow
// non-empty lines after the end of the start-up log ("GTP ready, …"), or of all lines when the
// process never got that far: an uncaught exception's "what():" text (without the prefix), an
// error, an exception, a failure or the loader's words. Empty when no such line is there.
QString exitReasonLine(const QStringList &errorLines);

// How the process ended, from its exit code: a signal's number negated (as the process channel
// reports a killed process), or 128 + the number (as a shell reports a killed child):
// "AI 引擎进程被系统强行结束（信号 9，常见原因是内存不足）", "AI 引擎进程崩溃了（信号 11）",
// "AI 引擎进程已退出（退出码 3）".
QString exitEndingText(int exitCode);

// The engine's reason in the player's words: a network it could not read and every failure of the
// dynamic loader (a library missing, too old for the program, damaged or of the wrong kind) are said
// in Chinese, the file by its name with what to do; any other reason stays in the engine's own words.
QString exitReasonText(const QString &reasonLine);

// Whether the reason is KataGo refusing its configuration file: "Could not parse line 11 in config
// file: …", "Key 'x' was specified multiple times in …" and the like.
bool isConfigRefusal(const QString &reasonLine);

// A configuration refusal as it may be shown: what KataGo quotes of the file after "in config
// file" dropped, and characters that do not print (a file of random bytes) replaced by "?". The
// file is the player's and may hold anything.
QString shownConfigRefusal(const QString &reasonLine);

// A configuration refusal in the player's words: which file, and that removing it brings back the
// bundled settings ("读不了配置文件 quorvel_gtp.cfg（第 11 行有误）：删除它即可恢复自带设置").
QString configRefusalText(const QString &configPath, const QString &reasonLine);
// Where that file is: "它在 ~/.local/share/Quorvel" (from "~" under the home folder).
QString configRefusalPlace(const QString &configPath);
