#pragma once
// "意见反馈": formatted text with pictures (pasted or chosen, uploaded at once), an optional
// contact and, when the user agrees, the engine's diagnostics. While an upload or the submission
// runs nothing can start another; the dialog can still be closed, and the late answer is dropped.
// What was written and not sent opens again with the dialog, until it is sent or emptied.

#include "services/support/feedback_service.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QTextEdit>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMimeData;
class QPushButton;
class QToolButton;
class QVBoxLayout;

// The editor: Ctrl+V (and any other paste or drop) goes to the dialog's own paste.
class FeedbackEditor : public QTextEdit {
    Q_OBJECT
public:
    using QTextEdit::QTextEdit;
    std::function<void(const QMimeData *)> onPaste;

protected:
    void insertFromMimeData(const QMimeData *source) override;
};

class FeedbackDialog : public QWidget {
    Q_OBJECT
public:
    explicit FeedbackDialog(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {600, 520}; }

    bool busy() const { return submitting_ || uploading_; }
    const std::optional<QString> &error() const { return error_; }

    // The open-file chooser; replaceable (tests). Answers the chosen path or none.
    std::function<QCoro::Task<std::optional<QString>>(QWidget *)> chooseImageFile;

    QCoro::Task<> insertImage();
    // An image of the clipboard is uploaded as "paste.png"; otherwise its text is inserted.
    QCoro::Task<> paste(const QMimeData *source);
    QCoro::Task<> uploadAndInsert(QByteArray bytes, QString name);
    QCoro::Task<> submit();

private:
    QHBoxLayout *buildTypeRow();
    QHBoxLayout *buildEditor();
    void buildExtras(QVBoxLayout *layout);
    QHBoxLayout *buildFooter();
    void refresh();
    // At the selection's base, replacing the selected text only when it runs forward.
    void insertText(const QString &text);
    void insertImageAt(const QString &url, const QImage &image);
    QTextCursor insertionCursor() const;
    void restoreDraft();
    void saveDraft();

    FeedbackService service_;
    QString type_ = QStringLiteral("bug");
    bool submitting_ = false;
    bool uploading_ = false;
    std::optional<QString> error_;
    bool attachDiagnostics_ = true;
    std::vector<std::pair<QString, QImage>> images_;  // the pictures inserted, by their URL

    QToolButton *close_ = nullptr;
    QComboBox *typeBox_ = nullptr;
    QList<QToolButton *> formatButtons_;
    QPushButton *imageButton_ = nullptr;
    QWidget *imageSpinner_ = nullptr;
    FeedbackEditor *editor_ = nullptr;
    QLineEdit *contact_ = nullptr;
    QWidget *diagnosticsRow_ = nullptr;
    QCheckBox *diagnosticsBox_ = nullptr;
    QLabel *errorLine_ = nullptr;
    QPushButton *cancel_ = nullptr;
    QPushButton *submit_ = nullptr;
    QWidget *submitSpinner_ = nullptr;
};

// Opens the dialog modally and completes when it closes.
QCoro::Task<> showFeedbackDialog(QWidget *context);
