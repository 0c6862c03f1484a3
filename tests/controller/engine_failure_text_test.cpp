// An engine failure's short form, as the banner and the opponent card show it.
#include "controller/engine_failure_text.h"

#include <gtest/gtest.h>

namespace {

TEST(EngineFailureText, ShortErrors)
{
    const QString hundred = QString(100, u'错');
    const QString eighty = QString(80, u'x');
    using Launch = EngineFailure::Launch;
    const auto exited = [](int code, const char *reason) {
        return EngineFailure::exit(code, QString::fromUtf8(reason));
    };
    const auto launch = [](Launch why, const char *words) {
        return EngineFailure::launchFailed(why, QString::fromUtf8(words));
    };
    struct Case {
        QString message;
        std::optional<EngineFailure> failure;
        QString expected;
    };
    const Case cases[] = {
        // A failed launch by its kind, whatever language the system's words are in.
        {"GoEngineException: 启动 AI 引擎失败：execve: Exec format error",
         launch(Launch::wrongFormat, "execve: Exec format error"),
         "AI 引擎与这台电脑的处理器不匹配，请换用适合本机的 KataGo。"},
        {"GoEngineException: 启动 AI 引擎失败：execvp: 权限被拒绝", launch(Launch::notExecutable, "execvp: 权限被拒绝"),
         "AI 引擎没有执行权限，请给 katago 加上执行权限（chmod +x）。"},
        {"GoEngineException: 启动 AI 引擎失败：execvp: 没有那个文件或目录",
         launch(Launch::missing, "execvp: 没有那个文件或目录"), "安装包里缺少 AI 引擎文件。请从官网重新下载安装。"},
        {"GoEngineException: 启动 AI 引擎失败：execvp: 资源暂时不可用", launch(Launch::other, "execvp: 资源暂时不可用"),
         "启动 AI 引擎失败：execvp: 资源暂时不可用"},
        // Words alone decide nothing.
        {"GoEngineException: 启动 AI 引擎失败：execve: Permission denied", std::nullopt,
         "启动 AI 引擎失败：execve: Permission denied"},
        // The same words from the loader or from KataGo are theirs.
        // A library the loader could not find: the advice, in Chinese.
        {"GoEngineException: AI 引擎进程已退出（退出码 127）：/home/someone/quorvel/build/share/quorvel/katago_runtime/"
         "katago: error while loading shared libraries: libzip.so.4: cannot open shared object file: No such file or "
         "directory",
         exited(127, "/home/someone/quorvel/build/share/quorvel/katago_runtime/katago: error while loading shared "
                     "libraries: libzip.so.4: cannot open shared object file: No such file or directory"),
         "缺少运行库 libzip.so.4：请安装它，或设置 LD_LIBRARY_PATH 指向它所在的文件夹 · AI 引擎进程已退出（退出码 127）"},
        {"GoEngineException: AI 引擎进程已退出（退出码 1）：Could not open log file: Permission denied",
         exited(1, "Could not open log file: Permission denied"),
         "Could not open log file: Permission denied · AI 引擎进程已退出（退出码 1）"},
        {"GoEngineException: spawn failed: Bad CPU Type in executable", std::nullopt,
         "spawn failed: Bad CPU Type in executable"},
        // A path in quotes keeps its place.
        {"GoEngineException: Cannot write file, path = '/home/someone/.local/share/Quorvel/quorvel_gtp.cfg' (Is a "
         "directory)",
         std::nullopt, "Cannot write file, path = 'quorvel_gtp.cfg' (Is a directory)"},
        {"GoEngineException: AI 走子失败：超时", std::nullopt, "AI 走子失败：超时"},
        {"判定失败：GoEngineException: 坏了", std::nullopt, "判定失败：坏了"},  // only the first occurrence goes
        {eighty, std::nullopt, eighty},
        {hundred, std::nullopt, QString(80, u'错') + "…"},
        // A process that ended: the engine's reason first, a network it could not read by its name in
        // the player's words, then how it ended when that fits, whatever the message around it says.
        {"GoEngineException: AI 引擎进程崩溃了（信号 6）：Error loading or parsing model file "
         "/home/someone/.local/share/Quorvel/katago_runtime/models/a/long/folder/normal.bin.gz: Z_DATA_ERROR",
         exited(-6,
                "Error loading or parsing model file "
                "/home/someone/.local/share/Quorvel/katago_runtime/models/a/long/folder/normal.bin.gz: Z_DATA_ERROR"),
         "模型文件 normal.bin.gz 已损坏或不完整，AI 引擎读不了它：请重新复制或下载这个文件 · AI 引擎进程崩溃了（信号 6）"},
        // KataGo's text names the network last, after "File:": the name still shows.
        {"GoEngineException: AI 引擎进程崩溃了（信号 6）：Error loading or parsing model file "
         "/home/someone/.local/share/Quorvel/katago_runtime/models/human.bin.gz: Error while ungzipping file, "
         "reached unexpected end of input. File: /home/someone/.local/share/Quorvel/katago_runtime/models/human.bin.gz",
         exited(-6, "Error loading or parsing model file /home/someone/.local/share/Quorvel/katago_runtime/models/"
                    "human.bin.gz: Error while ungzipping file, reached unexpected end of input. File: "
                    "/home/someone/.local/share/Quorvel/katago_runtime/models/human.bin.gz"),
         "模型文件 human.bin.gz 已损坏或不完整，AI 引擎读不了它：请重新复制或下载这个文件 · AI 引擎进程崩溃了（信号 6）"},
        // A long reason keeps which file it is about.
        {"GoEngineException: AI 引擎进程已退出（退出码 1）：Could not write /home/someone/.local/share/"
         "Quorvel/katago_home/cache.bin, reached the end of the space the disk had for the engine's files",
         exited(1, "Could not write /home/someone/.local/share/Quorvel/katago_home/cache.bin, reached the end of the "
                   "space the disk had for the engine's files"),
         "cache.bin：Could not write, reached the end of the space the disk had… · AI 引擎已退出"},
        // The lines after the first are the tooltip's.
        {"GoEngineException: 磁盘已满，无法写入 AI 引擎的文件 quorvel_gtp.cfg，请腾出磁盘空间后重试\n位置：/home/"
         "someone/.local/share/Quorvel/quorvel_gtp.cfg（No space left on device）",
         std::nullopt, "磁盘已满，无法写入 AI 引擎的文件 quorvel_gtp.cfg，请腾出磁盘空间后重试"},
        {"GoEngineException: AI 引擎进程已退出（退出码 1）：Could not find /a/b/c.cfg",
         exited(1, "Could not find /a/b/c.cfg"), "c.cfg：Could not find · AI 引擎进程已退出（退出码 1）"},
        {"AI 引擎连续两次意外退出：AI 引擎进程崩溃了（信号 6）：CUDA Error: out of memory。请到「意见反馈」提交一次并附带"
         "诊断日志，我们来查。",
         exited(134, "CUDA Error: out of memory"), "CUDA Error: out of memory · AI 引擎进程崩溃了（信号 6）"},
        {"GoEngineException: AI 引擎进程崩溃了（信号 6）：CUDA Error: out of memory (file cudahelpers.cu, line 112)",
         exited(134, "CUDA Error: out of memory (file cudahelpers.cu, line 112)"),
         "CUDA Error: out of memory (file cudahelpers.cu, line 112) · AI 引擎进程崩溃了（信号 6）"},
        {"形势判断失败：GoEngineException: AI 引擎进程崩溃了（信号 6）：CUDA Error: out of memory",
         exited(134, "CUDA Error: out of memory"), "CUDA Error: out of memory · AI 引擎进程崩溃了（信号 6）"},
        // Killed without a word: how it ended, never a code.
        {"GoEngineException: AI 引擎进程被系统强行结束（信号 9，常见原因是内存不足）", exited(-9, ""),
         "AI 引擎进程被系统强行结束（信号 9，常见原因是内存不足）"},
        {"AI 引擎连续两次意外退出：AI 引擎进程已退出（退出码 9）。请到「意见反馈」提交一次并附带诊断日志，我们来查。",
         exited(9, ""),
         "AI 引擎连续两次意外退出：AI 引擎进程已退出（退出码 9）。请到「意见反馈」提交一次并附带诊断日志，我们来查。"},
        // Every refusal of the loader in Chinese, the library by its name, never a doubled colon.
        {"GoEngineException: AI 引擎进程已退出（退出码 127）：/home/someone/Downloads/katago: error while loading shared "
         "libraries: /opt/lib/libzip.so.4: file too short",
         exited(127, "/home/someone/Downloads/katago: error while loading shared libraries: /opt/lib/libzip.so.4: file "
                     "too short"),
         "运行库 libzip.so.4 无法加载（文件不完整）：请重新安装它，或设置 LD_LIBRARY_PATH 指向完好的副本 · AI 引擎已退出"},
        {"GoEngineException: AI 引擎进程已退出（退出码 1）：/home/someone/Downloads/katago: /lib/x86_64-linux-gnu/"
         "libc.so.6: version `GLIBC_2.38' not found (required by /home/someone/Downloads/katago)",
         exited(1, "/home/someone/Downloads/katago: /lib/x86_64-linux-gnu/libc.so.6: version `GLIBC_2.38' not found "
                   "(required by /home/someone/Downloads/katago)"),
         "运行库 libc.so.6 版本太旧（缺少 GLIBC_2.38）：请换用为本系统编译的 KataGo · AI 引擎进程已退出（退出码 1）"},
        // A configuration the engine refused: the file and the way out (the tooltip says where it is);
        // none of its bytes.
        {"GoEngineException: AI 引擎进程崩溃了（信号 6）：Could not parse line 11 in config file",
         EngineFailure::exit(-6, QString::fromUtf8("Could not parse line 11 in config file: \x01\xef\xbf\xbdnumSear"),
                             QStringLiteral("/home/someone/.local/share/Quorvel/quorvel_gtp.cfg")),
         "读不了配置文件 quorvel_gtp.cfg（第 11 行有误）：删除它即可恢复自带设置 · AI 引擎进程崩溃了（信号 6）"},
        {"GoEngineException: 找不到模型：/home/someone/quorvel/build/share/quorvel/katago_runtime/models/very/deep/human.bin.gz",
         std::nullopt, "找不到模型：human.bin.gz"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(shortError(c.message, c.failure), c.expected) << c.message.toStdString();
}

}  // namespace
