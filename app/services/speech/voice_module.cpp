/*
 * Loads the module library at the current path, calls its entry function for a table of factories
 * and keeps that table. shared() works on one State, whose path setPath() changes; the kept table
 * is answered only while the path is still the one it came from. A failed load leaves an earlier
 * table in place, so going back to its path needs no new load.
 */
#include "services/speech/voice_module.h"

#include "toolkit/library_loader.h"
#include "toolkit/process_reset.h"

#include <QDebug>

namespace voice_module {

namespace {

struct State {
    QString path = defaultPath();
    QString loadedPath;
    const Parts *loaded = nullptr;
};

// Built on the first call, so code that runs during static initialisation can use it too.
State &state()
{
    static State instance;
    return instance;
}
// The path a test set goes; a module that loaded stays loaded, as a library does.
[[maybe_unused]] const bool pathResets =
    toolkit::onProcessReset("voice module path", [] { state().path = defaultPath(); });

QString problemText(const toolkit::LoadedSymbol &entry)
{
    using Problem = toolkit::LoadedSymbol::Problem;
    switch (entry.problem) {
    case Problem::none:
        // Also the case where the symbol was found but shared() refused its table, as null or of
        // another abiVersion; the version text below is then the answer.
        break;
    case Problem::missing:
        return QStringLiteral("找不到语音输入组件");
    case Problem::damaged:
        return QStringLiteral("语音输入组件已损坏：") + entry.detail;
    case Problem::unloadable:
        return QStringLiteral("无法加载语音输入组件");
    case Problem::noSymbol:
        return QStringLiteral("语音输入组件缺少入口函数");
    }
    return QStringLiteral("语音输入组件版本不符");
}

}  // namespace

const Parts *shared(QString *problem)
{
    State &s = state();
    if (s.loaded && s.loadedPath == s.path)
        return s.loaded;
    const toolkit::LoadedSymbol entry = toolkit::loadLibrarySymbol(s.path, kSymbol);
    const Parts *parts = entry.address ? reinterpret_cast<Entry>(entry.address)() : nullptr;
    // The version is checked before anyone calls through the table, since the function pointers
    // can be relied on only when both sides agree on its layout.
    if (parts && parts->abiVersion == kAbiVersion) {
        s.loaded = parts;
        s.loadedPath = s.path;
        return parts;
    }
    const QString why = problemText(entry);
    qWarning().noquote() << "voice module" << s.path << ":" << why << entry.detail;
    if (problem)
        *problem = why;
    return nullptr;
}

QString defaultPath()
{
    return toolkit::besideLibraryOf(reinterpret_cast<const void *>(&defaultPath), QStringLiteral("libVoiceInput.so"));
}

void setPath(const QString &path)
{
    state().path = path;
}

QString path()
{
    return state().path;
}

}  // namespace voice_module
