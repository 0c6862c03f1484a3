#pragma once
// The web module (libWebView.so beside the App library), loaded the first time a web page is
// needed: the App library does not link Qt WebEngine, so the engine costs nothing until then.

#include "toolkit/web_view_contract.h"

#include <QString>

namespace web_module {

struct Module {
    toolkit::WebViewFactory create = nullptr;
    QString problem;  // why there is no module, in the player's words (empty when loaded)
};

// Loads the module at `path` for the life of the process.
Module load(const QString &path);

// libWebView.so in the folder of the App library.
QString defaultPath();

// The module, loaded from the current path on first use; a failure is tried again next time, so a
// repaired installation needs no restart.
const Module &shared();

// Where shared() looks from now on (the default path at start); tests point it elsewhere.
void setPath(const QString &path);
QString path();

}  // namespace web_module
