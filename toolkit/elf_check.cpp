/*
 * Decides from a file's first bytes and its size whether its loadable segments lie inside it,
 * without loading it. elfFileProblem reads the head; elfLoadProblem then checks magic, class,
 * program header table and segments in that order, and the first failure gives the message.
 */
#include "toolkit/elf_check.h"

#include <QFile>

#include <elf.h>

#include <cstring>

namespace toolkit {

namespace {

// Enough for the file header and any program header table a linker writes.
constexpr qint64 kHeadBytes = 64 * 1024;

bool within(quint64 offset, quint64 length, quint64 size)
{
    // Subtracting avoids the wrap that offset + length could have: for size 100, offset 90 and
    // length 20, 20 <= 10 fails.
    return offset <= size && length <= size - offset;
}

}  // namespace

std::optional<QString> elfLoadProblem(const QByteArray &head, qint64 fileSize)
{
    Elf64_Ehdr header;
    if (head.size() < qsizetype(sizeof header) || std::memcmp(head.constData(), ELFMAG, SELFMAG) != 0)
        return QStringLiteral("不是可加载的程序库");
    std::memcpy(&header, head.constData(), sizeof header);
    if (header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_phentsize != sizeof(Elf64_Phdr))
        return QStringLiteral("不是本机的 64 位程序库");
    const quint64 size = quint64(fileSize);
    const quint64 table = quint64(header.e_phnum) * sizeof(Elf64_Phdr);
    // The table must also lie within the bytes read, because the loop below copies entries out of
    // `head`.
    if (!within(header.e_phoff, table, size) || !within(header.e_phoff, table, quint64(head.size())))
        return QStringLiteral("文件不完整（程序头超出文件末尾）");
    for (int i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr segment;
        std::memcpy(&segment, head.constData() + header.e_phoff + quint64(i) * sizeof segment, sizeof segment);
        // Only p_filesz counts: memory beyond it is zero-filled and needs no bytes in the file.
        if (segment.p_type == PT_LOAD && !within(segment.p_offset, segment.p_filesz, size))
            return QStringLiteral("文件不完整（第 %1 段超出文件末尾）").arg(i + 1);
    }
    return std::nullopt;
}

std::optional<QString> elfFileProblem(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("无法读取：%1").arg(file.errorString());
    return elfLoadProblem(file.read(kHeadBytes), file.size());
}

}  // namespace toolkit
