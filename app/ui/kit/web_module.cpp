#include "ui/kit/web_module.h"

#include "toolkit/library_loader.h"
#include "toolkit/process_reset.h"

#include <QDebug>
#include <QGuiApplication>
#include <QOpenGLContext>

#include <optional>

// Qt's own, exported by Qt GUI though declared in no public header: what makes a context the one
// every later context shares with when Qt::AA_ShareOpenGLContexts is set.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);

namespace web_module {

namespace {

// Qt WebEngine draws through OpenGL contexts shared with one global context. Qt makes that context
// at start only when asked before the application object exists, and making it loads the
// machine's OpenGL driver, which the rest of the program never needs. It is made here, before the
// web engine is loaded: no window of the program uses OpenGL before a web page, so every context
// made later shares with it all the same. (Qt warns that the attribute comes late; it is in time.)
void shareOpenGlContexts()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()) || QOpenGLContext::globalShareContext())
        return;
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    auto *context = new QOpenGLContext(QCoreApplication::instance());
    if (context->create())
        qt_gl_set_global_share_context(context);
    else
        delete context;  // no OpenGL here (offscreen): the web engine draws in software
}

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
// The path a test set goes; a module that loaded stays loaded, as a library does.
[[maybe_unused]] const bool pathResets =
    toolkit::onProcessReset("web module path", [] { state().path = defaultPath(); });

}  // namespace

Module load(const QString &path)
{
    shareOpenGlContexts();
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
    return toolkit::besideLibraryOf(reinterpret_cast<const void *>(&defaultPath), QStringLiteral("libWebView.so"));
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

QString path()
{
    return state().path;
}

}  // namespace web_module
