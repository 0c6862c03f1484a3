#pragma once
// The SGF file choosers: the program's file dialogs (toolkit/file_dialogs.h), modal to the main
// window and answered when they close; no nested event loop.

#include "dialog_backend.h"

#include <QPointer>
#include <QWidget>

namespace runner {

inline const QString kSgfNameFilter = QStringLiteral("SGF 棋谱 (*.sgf)");

// The chosen save name with ".sgf" added when it does not end with it (in any letter case).
QString withSgfSuffix(const QString &path);
// Whether a path names an SGF file by its suffix (in any letter case): the open panel's filter
// only lists such files, and a name typed past it is refused too.
bool isSgfPath(const QString &path);

class QtDialogBackend : public DialogBackend {
public:
    explicit QtDialogBackend(QWidget *window);

    QCoro::Task<std::optional<QString>> chooseSaveFile(QString suggestedName, QString folder) override;
    QCoro::Task<std::optional<QString>> chooseOpenFile(QString folder) override;

private:
    QPointer<QWidget> window_;
};

}  // namespace runner
