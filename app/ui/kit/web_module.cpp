#include "ui/kit/web_module.h"

#include "toolkit/library_loader.h"

#include <QDebug>
#include <QFileInfo>

#include <dlfcn.h>

#include <optional>

namespace web_module {

namespace {

struct State {
    QString path = defaultPath();
    QString loadedPath;
    std::optional<Module> loaded;  // a module that loaded, kept with its path
    Module last;
};

State &state()
{
    static State instance;
    return instance;
}

}  // namespace

Module load(const QString &path)
{
    const toolkit::LoadedSymbol entry = toolkit::loadLibrarySymbol(path, toolkit::kWebViewSymbol);
    using Problem = toolkit::LoadedSymbol::Problem;
    Module module;
    switch (entry.problem) {
    case Problem::none:
        module.create = reinterpret_cast<toolkit::WebViewFactory>(entry.address);
        return module;
    case Problem::missing:
        module.problem = QStringLiteral("找不到网页组件");
        break;
    case Problem::damaged:
        module.problem = QStringLiteral("网页组件已损坏：") + entry.detail;
        break;
    case Problem::unloadable:
        module.problem = QStringLiteral("无法加载网页组件");
        break;
    case Problem::noSymbol:
        module.problem = QStringLiteral("网页组件缺少入口函数");
        break;
    }
    qWarning().noquote() << "web module" << path << ":" << module.problem << entry.detail;
    return module;
}

QString defaultPath()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void *>(&defaultPath), &info) == 0 || !info.dli_fname)
        return QStringLiteral("libWebView.so");
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath() + QStringLiteral("/libWebView.so");
}

const Module &shared()
{
    State &s = state();
    if (s.loaded && s.loadedPath == s.path)
        return *s.loaded;
    Module module = load(s.path);
    if (module.create) {
        s.loaded = module;
        s.loadedPath = s.path;
        return *s.loaded;
    }
    s.last = module;
    return s.last;
}

void setPath(const QString &path)
{
    state().path = path;
}

}  // namespace web_module
