// Loading a library by path: each way it can fail is told apart, and nothing broken is mapped.

#include "support/file_copies.h"
#include "toolkit/library_loader.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(LibraryLoader, TellsMissingDamagedAndSymbolLessLibrariesApart)
{
    QTemporaryDir dir;
    const QString cut = dir.filePath("libCut.so");
    ASSERT_TRUE(testsupport::writeCutCopy(QUORVEL_TOOLKIT, cut, 4096 + 512));  // headers intact, the segments gone
    QFile text(dir.filePath("libText.so"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a library\n");
    // Closed before the loader opens the path, so that the text is in the file and not still in
    // QFile's buffer.
    text.close();

    using Problem = toolkit::LoadedSymbol::Problem;
    struct Case {
        const char *name;
        QString path;
        Problem problem;
    };
    // Only the last path names a whole library, so it gets as far as the symbol lookup; the first
    // three must fail before that.
    const Case cases[] = {
        {"no file", dir.filePath("libNone.so"), Problem::missing},
        {"cut short", cut, Problem::damaged},
        {"not ELF", text.fileName(), Problem::damaged},
        {"loads, no such symbol", QStringLiteral(QUORVEL_TOOLKIT), Problem::noSymbol},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const toolkit::LoadedSymbol loaded = toolkit::loadLibrarySymbol(c.path, "quorvel_no_such_symbol");
        EXPECT_EQ(loaded.problem, c.problem);
        EXPECT_EQ(loaded.address, nullptr);
        // A reason in words is asked for only here; for the other two problems the test leaves
        // detail open.
        if (c.problem == Problem::damaged) {
            EXPECT_FALSE(loaded.detail.isEmpty());
        }
    }
}

}  // namespace
