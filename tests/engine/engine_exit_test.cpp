// Why an engine process ended, as the player reads it: error-output histories and endings.
#include "engine/engine_exit.h"
#include "engine/engine_types.h"

#include <gtest/gtest.h>

namespace {

// KataGo's start-up log, as recorded (fixtures/katago/refused-profile-9x9.stderr).
QStringList startUpLog()
{
    // An uneventful start that already holds a warning and an empty line, neither of which may be
    // taken for a reason. It ends with the "GTP ready" line; cases put lines before or behind this
    // log to place an error during the start or after it.
    return {QStringLiteral("KataGo v1.17.2"),
            QStringLiteral("Using Chinese rules initially, unless GTP/GUI overrides this"),
            QStringLiteral("WARNING: Human model was not trained from SGF metadata to vary by rank! Did you pass the "
                           "wrong model for -human-model?"),
            QString(),
            QStringLiteral("Initializing board with boardXSize 19 boardYSize 19"),
            QStringLiteral("Loaded config quorvel_gtp.cfg"),
            QStringLiteral("Loaded model models/normal.bin.gz"),
            QStringLiteral("Model name: g170-b6c96-s175395328-d26788732"),
            QStringLiteral("GTP ready, beginning main protocol loop")};
}

// Joins two stretches of output, the older first. The first list is taken by value, so the
// caller's copy stays as it was and calls can be nested to build longer histories.
QStringList after(QStringList lines, const QStringList &more)
{
    lines.append(more);
    return lines;
}

}  // namespace

// Takes each history through the whole chain: the output gives a reason line, the reason and the
// exit code give the full text, and the reason alone gives the player's words.
TEST(EngineExit, TheReasonAndTheEndingThePlayerReads)
{
    // A long path on purpose: the full text has to keep it whole, while the player's words must
    // shrink it to normal.bin.gz.
    const QString network = QStringLiteral("/home/someone/.local/share/Quorvel/katago_runtime/models/normal.bin.gz");
    // What KataGo writes at each change of the board's size (recorded, as above).
    const QStringList
        sizeChange{QStringLiteral("WARNING: Human model was not trained from SGF metadata to vary by rank! Did you pass the "
                                  "wrong model for -human-model?"),
                   QString(), QStringLiteral("Initializing board with boardXSize 9 boardYSize 9")};
    // One history with its ending and the three results expected from it. An empty reason goes
    // with empty words and with a text that stops after the ending.
    struct Case {
        const char *name;
        QStringList errorOutput;
        // A negative number means death by that signal. A shell reports the same death as 128 plus
        // the signal, so 137 reads as signal 9 and 134 as signal 6, while 127 stays an ordinary
        // exit code.
        int exitCode;
        QString reason;  // the line taken as the reason
        QString text;    // the whole text: the tooltip, the transcript
        QString words;   // the reason in the player's words: the banner and the card
    };
    // The ending picks the wording: signal 9 adds the hint about memory, 6 and 11 count as
    // crashes, and 15 is merely named. For the reason, the "what():" marker and its blanks are
    // dropped, and a warning does not count even as the last line. "Could not open log file" is a
    // reason when the output stops there, but not when a complete start followed it. The ERROR
    // case puts kExitReasonWindow routine lines behind the error, just enough to push it out of
    // the stretch that is searched.
    const Case cases[] = {
        {"routine lines only, then killed", after(startUpLog(), sizeChange), -9, QString(),
         QStringLiteral("AI 引擎进程被系统强行结束（信号 9，常见原因是内存不足）"), QString()},
        {"the same killed child as a shell reports it", after(startUpLog(), sizeChange), 137, QString(),
         QStringLiteral("AI 引擎进程被系统强行结束（信号 9，常见原因是内存不足）"), QString()},
        {"routine lines only, then a segmentation fault", after(startUpLog(), sizeChange), -11, QString(),
         QStringLiteral("AI 引擎进程崩溃了（信号 11）"), QString()},
        {"a what() line, then abort",
         after(startUpLog(), {QStringLiteral("terminate called after throwing an instance of 'StringError'"),
                              QStringLiteral("  what():  Error loading or parsing model file ") + network
                                  + QStringLiteral(": Error while ungzipping file, reached unexpected end of "
                                                   "input. File: ")
                                  + network}),
         -6,
         QStringLiteral("Error loading or parsing model file ") + network
             + QStringLiteral(": Error while ungzipping file, reached unexpected end of input. File: ") + network,
         QStringLiteral("AI 引擎进程崩溃了（信号 6）：Error loading or parsing model file ") + network
             + QStringLiteral(": Error while ungzipping file, reached unexpected end of input. File: ") + network,
         QStringLiteral("模型文件 normal.bin.gz 已损坏或不完整，AI 引擎读不了它：请重新复制或下载这个文件")},
        {"the loader's line",
         {QStringLiteral("/home/someone/quorvel/build/share/quorvel/katago_runtime/katago: error while loading "
                         "shared libraries: libzip.so.4: cannot open shared object file: No such file or directory")},
         127,
         QStringLiteral("/home/someone/quorvel/build/share/quorvel/katago_runtime/katago: error while loading "
                        "shared libraries: libzip.so.4: cannot open shared object file: No such file or directory"),
         QStringLiteral("AI 引擎进程已退出（退出码 127）：/home/someone/quorvel/build/share/quorvel/katago_runtime/"
                        "katago: error while loading shared libraries: libzip.so.4: cannot open shared object "
                        "file: No such file or directory"),
         QStringLiteral("缺少运行库 libzip.so.4：请安装它，或设置 LD_LIBRARY_PATH 指向它所在的文件夹")},
        {"a CUDA error, then exit 134",
         after(startUpLog(), after(sizeChange, {QStringLiteral("CUDA Error, for cudaMalloc file cudahelpers.cu, "
                                                               "line 112, error out of memory")})),
         134, QStringLiteral("CUDA Error, for cudaMalloc file cudahelpers.cu, line 112, error out of memory"),
         QStringLiteral("AI 引擎进程崩溃了（信号 6）：CUDA Error, for cudaMalloc file cudahelpers.cu, line 112, error "
                        "out of memory"),
         QStringLiteral("CUDA Error, for cudaMalloc file cudahelpers.cu, line 112, error out of memory")},
        {"a warning, then exit 0",
         after(startUpLog(), {QStringLiteral("WARNING: humanSLProfile is specified as config param but model(s) "
                                             "don't use it")}),
         0, QString(), QStringLiteral("AI 引擎进程已退出（退出码 0）"), QString()},
        {"an error of the start-up log is no reason for a later end",
         after({QStringLiteral("Could not open log file: Permission denied")}, startUpLog()), -9, QString(),
         QStringLiteral("AI 引擎进程被系统强行结束（信号 9，常见原因是内存不足）"), QString()},
        {"an error far before the end is none either",
         after(after(startUpLog(), {QStringLiteral("ERROR: something long ago")}),
               QStringList(kExitReasonWindow, QStringLiteral("Initializing board with boardXSize 9 boardYSize 9"))),
         -15, QString(), QStringLiteral("AI 引擎进程被信号 15 终止"), QString()},
        {"a death at start says why in its own words",
         {QStringLiteral("KataGo v1.17.2"), QStringLiteral("Could not open log file: Permission denied")},
         1,
         QStringLiteral("Could not open log file: Permission denied"),
         QStringLiteral("AI 引擎进程已退出（退出码 1）：Could not open log file: Permission denied"),
         QStringLiteral("Could not open log file: Permission denied")},
    };
    for (const Case &c : cases) {
        // Names the case in a failure message, since the checks below are shared by the whole
        // table.
        SCOPED_TRACE(c.name);
        const QString reason = exitReasonLine(c.errorOutput);
        EXPECT_EQ(reason, c.reason);
        // The reason goes in unchanged. The text joins it to the ending with a full-width colon,
        // as in exit code 1 followed by the log file error; without a reason there is no colon
        // either.
        const EngineFailure failure = EngineFailure::exit(c.exitCode, reason);
        EXPECT_EQ(failure.text(), c.text);
        // The player's words are asked for only when there is a reason line; otherwise the case
        // expects them to be empty.
        EXPECT_EQ(reason.isEmpty() ? QString() : exitReasonText(reason), c.words);
        // A routine line is never presented as the reason.
        EXPECT_FALSE(failure.text().contains(QStringLiteral("Initializing board")));
    }
}

// A network the engine could not find, and one named only by KataGo's "File:" at the end.
TEST(EngineExit, ANetworkIsNamedByItsFile)
{
    // A missing file and a damaged one get different advice: this one is to be put back, the one
    // below copied or downloaded again. Both show the last part of the path, without its folders.
    EXPECT_EQ(exitReasonText(QStringLiteral("Could not find model file /a/b/human.bin.gz")),
              QStringLiteral("找不到模型文件 human.bin.gz：请把它放回原处"));
    // Here no path follows "model file" directly, unlike in the what() case above, so the name has
    // to come from the end of the line.
    EXPECT_EQ(exitReasonText(QStringLiteral("Error loading or parsing model file: Error while ungzipping file, "
                                            "reached unexpected end of input. File: /a/b/human.bin.gz")),
              QStringLiteral("模型文件 human.bin.gz 已损坏或不完整，AI 引擎读不了它：请重新复制或下载这个文件"));
    // Without a file named, the engine's words stay.
    EXPECT_EQ(exitReasonText(QStringLiteral("Error loading model")), QStringLiteral("Error loading model"));
}

// Every way the dynamic loader refuses to start the program: its line is the reason, said in
// Chinese with the library by its name and what to do; the loader's own line stays the whole text.
TEST(EngineExit, TheLoadersRefusalsAreSaidInChineseByTheLibrary)
{
    // Opens each loader line as the program that failed to start. In the first case it also stands
    // in the "required by" part.
    const QString katago = QStringLiteral("/home/someone/Downloads/katago");
    // The common ending for a library that is present but cannot be loaded. A missing library and
    // one that is too old get advice of their own.
    const QString reinstall = QStringLiteral("：请重新安装它，或设置 LD_LIBRARY_PATH 指向完好的副本");
    struct Case {
        const char *name;
        // Goes into the full text only; the player's words are made from the line alone.
        int exitCode;
        // Serves as the input and as the expected reason, because the loader's line must come
        // through uncut.
        QString line;
        QString words;
    };
    // The library at fault is the one before the message, not the one that needs it: in the second
    // case libstdc++.so.6 is named although libzip.so.4 required it. Folders are dropped, so
    // /opt/lib/libzip.so.4 and plain libzip.so.4 read the same. A file too short, a wrong ELF
    // class and an invalid header each put their cause in brackets; the read error has no such
    // wording and leaves the brackets out.
    const Case cases[] = {
        {"a KataGo built for a newer system", 1,
         katago + QStringLiteral(": /lib/x86_64-linux-gnu/libc.so.6: version `GLIBC_2.38' not found (required by ")
             + katago + QStringLiteral(")"),
         QStringLiteral("运行库 libc.so.6 版本太旧（缺少 GLIBC_2.38）：请换用为本系统编译的 KataGo")},
        {"a library too old for another library", 1,
         katago
             + QStringLiteral(": /lib/x86_64-linux-gnu/libstdc++.so.6: version `GLIBCXX_3.4.32' not found "
                              "(required by /opt/lib/libzip.so.4)"),
         QStringLiteral("运行库 libstdc++.so.6 版本太旧（缺少 GLIBCXX_3.4.32）：请换用为本系统编译的 KataGo")},
        {"a library cut short", 127,
         katago + QStringLiteral(": error while loading shared libraries: /opt/lib/libzip.so.4: file too short"),
         QStringLiteral("运行库 libzip.so.4 无法加载（文件不完整）") + reinstall},
        {"a library of the other word size", 127,
         katago
             + QStringLiteral(": error while loading shared libraries: /opt/lib/libzip.so.4: wrong ELF class: "
                              "ELFCLASS32"),
         QStringLiteral("运行库 libzip.so.4 无法加载（32 位与 64 位不符）") + reinstall},
        {"a file that is no library", 127,
         katago + QStringLiteral(": error while loading shared libraries: libzip.so.4: invalid ELF header"),
         QStringLiteral("运行库 libzip.so.4 无法加载（不是有效的运行库）") + reinstall},
        {"a library the loader cannot read", 127,
         katago
             + QStringLiteral(": error while loading shared libraries: /opt/lib/libzip.so.4: cannot read file "
                              "data: Input/output error"),
         QStringLiteral("运行库 libzip.so.4 无法加载") + reinstall},
        {"a missing library", 127,
         katago
             + QStringLiteral(": error while loading shared libraries: libzip.so.4: cannot open shared object "
                              "file: No such file or directory"),
         QStringLiteral("缺少运行库 libzip.so.4：请安装它，或设置 LD_LIBRARY_PATH 指向它所在的文件夹")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The loader fails before KataGo can print anything, so its line is the entire output.
        const QString reason = exitReasonLine({c.line});
        EXPECT_EQ(reason, c.line);
        EXPECT_EQ(exitReasonText(reason), c.words);
        // The loader's own line stays whole for the tooltip and the transcript.
        EXPECT_TRUE(EngineFailure::exit(c.exitCode, reason).text().endsWith(c.line));
    }
}
