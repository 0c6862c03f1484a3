#pragma once
// "分享这局": turns a cloud record's share link on or off, with a note for those who open it.

#include "services/records/cloud_records.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;
class QPlainTextEdit;
class QPushButton;

class GameShareDialog : public QWidget {
    Q_OBJECT
public:
    explicit GameShareDialog(GameRecordSummary record, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {420, 360}; }

    bool shared() const { return visibility_ != ShareVisibility::ownerOnly; }
    // The link while a token is held: the site address + "/g/" + the token.
    std::optional<QString> shareUrl() const;

    // Sends the visibility with the trimmed note; the switch follows only on success. A failure,
    // an expired login too, is an error toast with its text alone.
    QCoro::Task<> apply(ShareVisibility visibility);
    // "完成": a note edited while the link is on is sent first (the dialog stays when that fails).
    QCoro::Task<> finish();

    // Runs after every successful change: how a change reaches whoever opened the dialog.
    std::function<void()> onChanged;

private:
    void refresh();

    GameRecordSummary record_;
    ShareVisibility visibility_;
    std::optional<QString> token_;
    bool busy_ = false;
    QString sentNote_;  // the note as the backend holds it

    QAbstractButton *switch_ = nullptr;
    QWidget *spinner_ = nullptr;
    QLabel *switchLine_ = nullptr;
    QPlainTextEdit *note_ = nullptr;
    QLabel *noteCount_ = nullptr;
    QWidget *linkBox_ = nullptr;
    QLabel *link_ = nullptr;
};

// Completes with true when at least one change of visibility succeeded, however the dialog closed.
QCoro::Task<bool> showGameShareDialog(QWidget *context, GameRecordSummary record);
