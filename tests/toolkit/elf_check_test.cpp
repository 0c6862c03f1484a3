// The look at a library's ELF headers before it is loaded, over a real library and damaged copies.

#include "toolkit/elf_check.h"

#include <QFile>
#include <gtest/gtest.h>

#include <elf.h>

#include <cstring>
#include <functional>

namespace {

QByteArray realLibrary()
{
    QFile file(QStringLiteral(QUORVEL_TOOLKIT));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("the test library is missing");
    return file.readAll();
}

Elf64_Ehdr headerOf(const QByteArray &bytes)
{
    Elf64_Ehdr header;
    // Copied out because the bytes need not be aligned for Elf64_Ehdr. The array must hold at
    // least the 64 bytes of the header, which the size check in the test below ensures.
    std::memcpy(&header, bytes.constData(), sizeof header);
    return header;
}

void setHeader(QByteArray &bytes, const Elf64_Ehdr &header)
{
    // The non-const data() detaches first, so a changed copy leaves the shared library bytes as
    // they were.
    std::memcpy(bytes.data(), &header, sizeof header);
}

TEST(ElfCheck, FindsWhatWouldMakeLoadingFail)
{
    const QByteArray library = realLibrary();
    ASSERT_GT(library.size(), 4096);
    struct Case {
        const char *name;
        std::function<QByteArray()> bytes;
        const char *problem;  // nullptr: loadable
    };
    const Case cases[] = {
        {"whole library", [&] { return library; }, nullptr},
        // Headers intact, the code and data segments gone (cut inside the first page after them).
        {"cut after its headers", [&] { return library.left(4096 + 512); }, "超出文件末尾"},
        {"not an ELF file", [] { return QByteArray("#!/bin/sh\necho hi\n"); }, "不是可加载的程序库"},
        {"empty", [] { return QByteArray(); }, "不是可加载的程序库"},
        {"32-bit class",
         [&] {
             QByteArray b = library;
             b[EI_CLASS] = char(ELFCLASS32);
             return b;
         },
         "不是本机的 64 位程序库"},
        {"program headers past the end",
         [&] {
             QByteArray b = library;
             Elf64_Ehdr h = headerOf(b);
             // The table starts inside the file, but 8 bytes cannot hold even one 56-byte entry,
             // so the check has to look at where the table ends.
             h.e_phoff = quint64(b.size()) - 8;
             setHeader(b, h);
             return b;
         },
         "程序头超出文件末尾"},
        {"offset that overflows",
         [&] {
             QByteArray b = library;
             Elf64_Ehdr h = headerOf(b);
             // This is 2^64 - 5: adding a single 56-byte entry wraps round to 51, which a plain
             // comparison of the sum with the file size would let pass.
             h.e_phoff = ~quint64(0) - 4;
             setHeader(b, h);
             return b;
         },
         "程序头超出文件末尾"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = c.bytes();
        const std::optional<QString> problem = toolkit::elfLoadProblem(bytes, bytes.size());
        if (!c.problem) {
            // The message is built only when the expectation fails, which is when problem holds a
            // value.
            EXPECT_FALSE(problem) << problem->toStdString();
        } else {
            ASSERT_TRUE(problem);
            EXPECT_TRUE(problem->contains(QString::fromUtf8(c.problem))) << problem->toStdString();
        }
    }
}

}  // namespace
