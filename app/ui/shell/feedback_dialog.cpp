/*
 * Builds the feedback form and carries what is written in it through to the service. The
 * constructor lays out the rows, restores the process-wide draft and then lets later edits save it
 * again. Pictures from the chooser or a paste meet in uploadAndInsert, which uploads the bytes and
 * places the picture under the returned URL; submit sends the text, with a log appendix if wanted.
 * Busy checks keep these actions from overlapping, and refresh turns the flags into widget state.
 * The dialog can be closed during a wait, so the coroutines check a guarded pointer before
 * touching it again.
 */
#include "ui/shell/feedback_dialog.h"
#include "ui/kit/check_box.h"
#include "ui/kit/dialog_title.h"
#include "ui/kit/theme.h"

#include "services/backend/user_facing_error.h"
#include "services/device/device_service.h"
#include "services/support/diagnostics.h"
#include "services/support/feedback_request.h"
#include "toolkit/process_reset.h"
#include "toolkit/regular_file.h"
#include "toolkit/root_navigator.h"
#include "toolkit/tasks.h"
#include "ui/account/picture_chooser.h"
#include "ui/kit/app_toast.h"
#include "ui/kit/buttons.h"
#include "ui/kit/dialog_route.h"
#include "ui/kit/dropdown.h"
#include "ui/kit/keyboard_rules.h"
#include "ui/kit/labels.h"
#include "ui/kit/spinner.h"
#include "ui/kit/style_sheet.h"
#include "ui/shell/rich_text_html.h"
#include "ui/shell/support_contact_line.h"

#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCoro/QCoroSignal>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTextBlock>
#include <QTextList>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {

// What the player wrote and has not sent: kept for the next opening however the dialog was closed
// (an Esc, a click beside it, "取消"), until it is sent or emptied. It lives as long as the process.
struct FeedbackDraft {
    // The editor's own toHtml output, for setHtml on reopening; the text that is sent is built
    // separately by richTextHtml.
    QString html;
    QString contact;
    // Index in the type drop-down: 0 is the bug report, 1 the suggestion, 2 other.
    int type = 0;
    bool attachDiagnostics = true;
    std::vector<std::pair<QString, QImage>> images;  // the pictures in `html`, by their URL
    quint64 revision = 0;                            // advanced at each change
};

FeedbackDraft &draft()
{
    static FeedbackDraft kept;
    return kept;
}
[[maybe_unused]] const bool draftResets = toolkit::onProcessReset("feedback draft", [] { draft() = FeedbackDraft{}; });

// Empties the draft but carries the revision on, so 7 becomes an empty draft at 8. Starting again
// from 0 would let later edits count up to the number a running submit remembers, and that submit
// would then wipe text it had not sent.
void clearDraft()
{
    const quint64 revision = draft().revision + 1;
    draft() = FeedbackDraft{};
    draft().revision = revision;
}

// The chooser of one image to insert.
QCoro::Task<std::optional<QString>> pickImageFile(QWidget *parent)
{
    return choosePictureFile(parent, QStringLiteral("插入图片"),
                             QStringLiteral("图片 (*.png *.jpg *.jpeg *.gif *.webp)"));
}

QToolButton *formatButton(const QString &text, const QString &tip, bool checkable)
{
    auto *button = new QToolButton;
    button->setText(text);
    button->setToolTip(tip);
    button->setCheckable(checkable);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedSize(30, 28);
    button->setProperty("look", QStringLiteral("formatButton"));
    return button;
}

// A row that toggles its check box wherever it is clicked.
class ToggleRow : public QWidget {
public:
    // The row does not own the box through this pointer; the layout set on the row later makes the
    // box its child. Going through toggle() fires the box's toggled signal, so a click on the text
    // has the same effects as one on the box.
    explicit ToggleRow(QCheckBox *box) : box_(box) { setCursor(Qt::PointingHandCursor); }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && isEnabled())
            box_->toggle();
    }

private:
    QCheckBox *box_;
};

}  // namespace

// Replaces the base insertion completely: without onPaste nothing is inserted, and with it the
// dialog decides what goes in. The mime data belongs to the caller, so the handler has to read it
// before this call returns.
void FeedbackEditor::insertFromMimeData(const QMimeData *source)
{
    if (onPaste)
        onPaste(source);
}

FeedbackDialog::FeedbackDialog(QWidget *parent) : QWidget(parent), chooseImageFile(pickImageFile)
{
    setObjectName(QStringLiteral("feedbackDialog"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 14, 20, 12);
    layout->setSpacing(8);

    DialogTitle head = dialogTitle(Icon::feedback, QStringLiteral("意见反馈"));
    close_ = head.close;
    close_->setObjectName(QStringLiteral("feedbackClose"));
    connect(close_, &QToolButton::clicked, this, [this] { kit::closeDialog(this); });
    layout->addLayout(head.layout);

    layout->addLayout(buildTypeRow());
    layout->addLayout(buildEditor());
    layout->addWidget(editor_, 1);
    buildExtras(layout);
    layout->addLayout(buildFooter());
    // Has to come before the saveDraft connections. Setting the text fires textChanged, and a save
    // at that moment would overwrite the kept contact, type and switch with the values of the
    // still untouched widgets.
    restoreDraft();
    connect(editor_, &QTextEdit::textChanged, this, &FeedbackDialog::saveDraft);
    connect(contact_, &QLineEdit::textChanged, this, &FeedbackDialog::saveDraft);
    connect(typeBox_, &QComboBox::currentIndexChanged, this, &FeedbackDialog::saveDraft);
    // saveDraft reads attachDiagnostics_, not the box. It sees the new value because buildExtras
    // connected the handler that sets it earlier, and slots run in the order of connection.
    connect(diagnosticsBox_, &QCheckBox::toggled, this, &FeedbackDialog::saveDraft);
    refresh();
}

void FeedbackDialog::restoreDraft()
{
    const FeedbackDraft &kept = draft();
    // Matches the emptiness rule in saveDraft: a changed type or switch alone does not count as a
    // draft, so the defaults stay.
    if (kept.html.isEmpty() && kept.contact.isEmpty())
        return;
    if (!kept.html.isEmpty())
        editor_->setHtml(kept.html);
    // The pictures after the text: setting the text may clear the document's resources.
    images_ = kept.images;
    QTextDocument *document = editor_->document();
    for (const auto &[url, image] : images_)
        document->addResource(QTextDocument::ImageResource, QUrl(url), image);
    // The text was laid out before its pictures were there; marking it all dirty makes the
    // document lay it out again with them.
    document->markContentsDirty(0, document->characterCount());
    QTextCursor end = editor_->textCursor();
    end.movePosition(QTextCursor::End);
    editor_->setTextCursor(end);
    contact_->setText(kept.contact);
    // An index other than the current one fires the handler from buildTypeRow, which brings type_
    // along.
    typeBox_->setCurrentIndex(kept.type);
    diagnosticsBox_->setChecked(kept.attachDiagnostics);
}

void FeedbackDialog::saveDraft()
{
    // Spaces in the contact field do not count as content. Emptying the form therefore drops the
    // draft, including its pictures and its type.
    if (richTextIsEmpty(*editor_->document()) && contact_->text().trimmed().isEmpty()) {
        clearDraft();
        return;
    }
    FeedbackDraft &kept = draft();
    kept.html = editor_->toHtml();
    kept.contact = contact_->text();
    kept.type = typeBox_->currentIndex();
    kept.attachDiagnostics = attachDiagnostics_;
    // The whole list is copied at each change, which costs little: QString and QImage share their
    // data, so no pixels are copied. Pictures deleted from the text stay in the list, and undo can
    // bring them back.
    kept.images = images_;
    ++kept.revision;
}

// The type drop-down, with the editor's kind on the right.
QHBoxLayout *FeedbackDialog::buildTypeRow()
{
    auto *typeRow = new QHBoxLayout;
    typeRow->addWidget(kit::label(QStringLiteral("类型"), 13, theme::Role::onSurface));
    typeBox_ = dropdown();
    typeBox_->setObjectName(QStringLiteral("feedbackType"));
    typeBox_->addItem(QStringLiteral("Bug 报告"), QStringLiteral("bug"));
    typeBox_->addItem(QStringLiteral("功能建议"), QStringLiteral("feature"));
    typeBox_->addItem(QStringLiteral("其他"), QStringLiteral("other"));
    // Connected after the items were added, so selecting the first entry while filling the box
    // does not reach this handler; until another entry is picked, type_ keeps its initial value.
    connect(typeBox_, &QComboBox::currentIndexChanged, this,
            [this](int) { type_ = typeBox_->currentData().toString(); });
    typeRow->addWidget(dropdownBox(typeBox_, std::nullopt, 168));
    typeRow->addStretch(1);
    typeRow->addWidget(kit::label(QStringLiteral("富文本编辑"), 12, theme::Role::mutedText));
    return typeRow;
}

// The rich-text editor and its toolbar of formats and "插入图片"; returns the toolbar.
QHBoxLayout *FeedbackDialog::buildEditor()
{
    editor_ = new FeedbackEditor;
    editor_->setObjectName(QStringLiteral("feedbackEditor"));
    editor_->setAcceptRichText(true);
    // Tab goes on to the next control, as everywhere else in the dialog.
    editor_->setTabChangesFocus(true);
    editor_->setPlaceholderText(QStringLiteral("请描述你遇到的问题或建议…（可加粗 / 列表，并用上方「插入图片」贴图）"));
    theme::setLook(editor_, "field");
    editor_->onPaste = [this](const QMimeData *source) { toolkit::startDetached(paste(source), "feedback paste"); };

    auto *toolbar = new QHBoxLayout;
    toolbar->setSpacing(2);
    // Registers the button for refresh to disable, and hands the focus back after a click so that
    // typing goes on in the editor with the new format.
    auto addFormat = [&](QToolButton *button, const std::function<void(bool)> &apply) {
        formatButtons_.append(button);
        toolbar->addWidget(button);
        connect(button, &QToolButton::clicked, this, [this, apply](bool on) {
            apply(on);
            editor_->setFocus();
        });
    };
    QToolButton *bold = formatButton(QStringLiteral("B"), QStringLiteral("加粗"), true);
    bold->setObjectName(QStringLiteral("feedbackBold"));
    QFont boldFont = bold->font();
    boldFont.setBold(true);
    bold->setFont(boldFont);
    addFormat(bold, [this](bool on) { editor_->setFontWeight(on ? QFont::Bold : QFont::Normal); });
    QToolButton *italic = formatButton(QStringLiteral("I"), QStringLiteral("斜体"), true);
    QFont italicFont = italic->font();
    italicFont.setItalic(true);
    italic->setFont(italicFont);
    addFormat(italic, [this](bool on) { editor_->setFontItalic(on); });
    QToolButton *underline = formatButton(QStringLiteral("U"), QStringLiteral("下划线"), true);
    QFont underlineFont = underline->font();
    underlineFont.setUnderline(true);
    underline->setFont(underlineFont);
    addFormat(underline, [this](bool on) { editor_->setFontUnderline(on); });
    addFormat(formatButton(QStringLiteral("H"), QStringLiteral("标题"), true), [this](bool on) {
        QTextCursor cursor = editor_->textCursor();
        QTextBlockFormat block = cursor.blockFormat();
        // The heading level marks the paragraph, while bold and one size step on its characters
        // give it the look; both have to be set and cleared together. The selection is made on a
        // copy of the cursor, so the user's own selection stays as it was.
        block.setHeadingLevel(on ? 3 : 0);
        cursor.setBlockFormat(block);
        QTextCharFormat chars;
        chars.setFontWeight(on ? QFont::Bold : QFont::Normal);
        chars.setProperty(QTextFormat::FontSizeAdjustment, on ? 1 : 0);
        cursor.select(QTextCursor::BlockUnderCursor);
        cursor.mergeCharFormat(chars);
    });
    auto listButton = [&](const QString &text, const QString &tip, QTextListFormat::Style style) {
        addFormat(formatButton(text, tip, false), [this, style](bool) {
            QTextCursor cursor = editor_->textCursor();
            if (QTextList *list = cursor.currentList(); list && list->format().style() == style) {
                list->remove(cursor.block());  // pressing again ends the list for this line
                // Removing a block from its list adds the list's indent to the block; without this
                // reset the line would stay shifted to the right.
                QTextBlockFormat plain = cursor.blockFormat();
                plain.setIndent(0);
                cursor.setBlockFormat(plain);
                return;
            }
            cursor.createList(style);
        });
    };
    listButton(QStringLiteral("1."), QStringLiteral("编号列表"), QTextListFormat::ListDecimal);
    listButton(QStringLiteral("•"), QStringLiteral("项目列表"), QTextListFormat::ListDisc);
    toolbar->addSpacing(8);
    imageButton_ = kit::textButton(QStringLiteral("插入图片"));
    imageButton_->setObjectName(QStringLiteral("feedbackInsertImage"));
    imageButton_->setIcon(kit::buttonIcon(Icon::image, theme::Role::accent));
    connect(imageButton_, &QPushButton::clicked, this,
            [this] { toolkit::startDetached(insertImage(), "feedback image"); });
    toolbar->addWidget(imageButton_);
    imageSpinner_ = new Spinner(14);
    toolbar->addWidget(imageSpinner_);
    toolbar->addStretch(1);
    // Keeps the three buttons in step with the text at the cursor. setChecked does not emit
    // clicked, the signal addFormat listens to, so this update does not apply a format back to the
    // text.
    connect(editor_, &QTextEdit::currentCharFormatChanged, this,
            [bold, italic, underline](const QTextCharFormat &format) {
                bold->setChecked(format.fontWeight() >= QFont::Bold);
                italic->setChecked(format.fontItalic());
                underline->setChecked(format.fontUnderline());
            });
    return toolbar;
}

// The contact field, the diagnostics switch, the support line and the error line.
void FeedbackDialog::buildExtras(QVBoxLayout *layout)
{
    contact_ = new QLineEdit;
    contact_->setObjectName(QStringLiteral("feedbackContact"));
    contact_->setPlaceholderText(QStringLiteral("联系方式（选填，方便我们回复你）"));
    layout->addWidget(contact_);

    diagnosticsBox_ = new CheckBox;
    diagnosticsBox_->setObjectName(QStringLiteral("feedbackDiagnostics"));
    diagnosticsBox_->setChecked(true);
    connect(diagnosticsBox_, &QCheckBox::toggled, this, [this](bool on) { attachDiagnostics_ = on; });
    diagnosticsRow_ = new ToggleRow(diagnosticsBox_);
    auto *diagnosticsLayout = new QHBoxLayout(diagnosticsRow_);
    diagnosticsLayout->setContentsMargins(0, 0, 0, 0);
    diagnosticsLayout->setSpacing(8);
    diagnosticsLayout->addWidget(diagnosticsBox_, 0, Qt::AlignTop);
    auto *diagnosticsText = kit::label(QStringLiteral("附带 AI 引擎运行日志（含最近的落子坐标，不含账号与个人信息）\n"
                                                      "遇到「AI 不应手」「引擎退出」这类问题时，有它我们才查得动"),
                                       12, theme::Role::mutedText);
    diagnosticsText->setWordWrap(true);
    diagnosticsLayout->addWidget(diagnosticsText, 1);
    layout->addWidget(diagnosticsRow_);

    layout->addWidget(new SupportContactLine(96));

    errorLine_ = kit::label(QString(), 13, theme::Role::danger);
    errorLine_->setObjectName(QStringLiteral("feedbackError"));
    errorLine_->setWordWrap(true);
    layout->addWidget(errorLine_);
}

// "取消" and "提交" with its spinner.
QHBoxLayout *FeedbackDialog::buildFooter()
{
    auto *footer = new QHBoxLayout;
    footer->addStretch(1);
    cancel_ = kit::textButton(QStringLiteral("取消"), true);
    cancel_->setObjectName(QStringLiteral("feedbackCancel"));
    connect(cancel_, &QPushButton::clicked, this, [this] { kit::closeDialog(this); });
    footer->addWidget(cancel_);
    submit_ = new QPushButton(QStringLiteral("提交"));
    submit_->setObjectName(QStringLiteral("feedbackSubmit"));
    submit_->setCursor(Qt::PointingHandCursor);
    // Keeps the button from shrinking to the spinner's width when refresh takes its text away
    // during a submit.
    submit_->setMinimumWidth(80);
    theme::setLook(submit_, "primary");
    connect(submit_, &QPushButton::clicked, this, [this] { toolkit::startDetached(submit(), "feedback"); });
    keyboard_rules::submitOnEnter({contact_}, submit_);
    auto *submitStack = new QHBoxLayout(submit_);
    submitStack->setContentsMargins(0, 0, 0, 0);
    submitSpinner_ = new Spinner(16, submit_, theme::color(theme::Role::surface));
    submitStack->addWidget(submitSpinner_, 0, Qt::AlignCenter);
    footer->addWidget(submit_);
    return footer;
}

// Derives the widgets' state from uploading_, submitting_ and error_, so it has to be called after
// a change to one of them. The editor is left enabled: text can change while an upload or a submit
// waits, which is why the insertion point is taken after the upload and submit compares draft
// revisions.
void FeedbackDialog::refresh()
{
    // Closing is always possible: a request that waits keeps nobody in the dialog.
    const bool idle = !busy();
    typeBox_->setEnabled(idle);
    for (QToolButton *button : formatButtons_)
        button->setEnabled(idle);
    imageButton_->setEnabled(idle);
    imageButton_->setText(uploading_ ? QStringLiteral("上传中…") : QStringLiteral("插入图片"));
    imageSpinner_->setVisible(uploading_);
    contact_->setEnabled(idle);
    diagnosticsRow_->setEnabled(idle);
    errorLine_->setVisible(error_.has_value());
    errorLine_->setText(error_.value_or(QString()));
    submit_->setEnabled(idle);
    submit_->setText(submitting_ ? QString() : QStringLiteral("提交"));
    submitSpinner_->setVisible(submitting_);
}

// Builds the cursor for an insertion from the caret as it is now. A selection drawn forwards, with
// anchor 3 and position 8, gives base 3 and length 5, so the insertion replaces those five
// characters; without a selection the length is 0 and nothing is replaced.
QTextCursor FeedbackDialog::insertionCursor() const
{
    const QTextCursor current = editor_->textCursor();
    const int base = std::max(0, current.anchor());
    const int length = current.position() - current.anchor();
    QTextCursor cursor(editor_->document());
    cursor.setPosition(base);
    if (length > 0)
        cursor.setPosition(base + length, QTextCursor::KeepAnchor);
    return cursor;
}

void FeedbackDialog::insertText(const QString &text)
{
    QTextCursor cursor = insertionCursor();
    cursor.insertText(text);
    editor_->setTextCursor(cursor);
}

void FeedbackDialog::insertImageAt(const QString &url, const QImage &image)
{
    // Recorded before the insertion below, because that fires textChanged and saveDraft copies
    // images_. In the other order the draft would hold text that refers to a picture it lacks.
    images_.emplace_back(url, image);
    // The picture is shown from the bytes just uploaded; the document keeps the URL it is sent with.
    editor_->document()->addResource(QTextDocument::ImageResource, QUrl(url), image);
    QTextImageFormat format;
    format.setName(url);
    // Wide pictures are scaled to 360 with their proportions kept: 1200 by 800 becomes 360 by 240.
    // A null image, from bytes that could not be decoded, gets no size.
    if (!image.isNull() && image.width() > 360) {
        format.setWidth(360);
        format.setHeight(360.0 * image.height() / image.width());
    }
    QTextCursor cursor = insertionCursor();
    cursor.insertImage(format);
    editor_->setTextCursor(cursor);
    editor_->setFocus();
}

QCoro::Task<> FeedbackDialog::insertImage()
{
    if (busy())
        co_return;
    QPointer<FeedbackDialog> self(this);
    std::optional<QString> path;
    try {
        path = co_await chooseImageFile(this);
    } catch (const std::exception &error) {
        if (self)
            showAppToast(QStringLiteral("图片上传失败：") + failureText(error), AppToastKind::error);
        co_return;
    }
    // Either the dialog went away while the chooser was open, or no file was chosen; both end
    // without a message.
    if (!self || !path)
        co_return;
    std::optional<QByteArray> bytes;
    try {
        bytes = co_await readPictureFile(*path, FeedbackService::kMaxImageBytes);
    } catch (const regular_file::Error &error) {
        if (self && error.kind() == regular_file::Error::Kind::tooLarge)
            showAppToast(QStringLiteral("图片上传失败：图片太大（超过 %1 MB），请换一张小一些的图片")
                             .arg(FeedbackService::kMaxImageBytes / (1024 * 1024)),
                         AppToastKind::error);
        co_return;  // anything but a readable regular file ends the action quietly
    }
    if (!self || !bytes)
        co_return;
    co_await uploadAndInsert(std::move(*bytes), QFileInfo(*path).fileName());
}

// Reads what it needs from source before its first suspension, since the pointer need not be valid
// afterwards. A picture wins over text when the clipboard offers both, and it is encoded as PNG
// because the upload takes file bytes.
QCoro::Task<> FeedbackDialog::paste(const QMimeData *source)
{
    if (busy() || !source)
        co_return;
    QImage image;
    if (source->hasImage())
        image = qvariant_cast<QImage>(source->imageData());
    QByteArray bytes;
    if (!image.isNull()) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    // Reached without a picture or when the encoding produced nothing. The text goes in plain, so
    // formatting from the other application is dropped.
    if (bytes.isEmpty()) {
        const QString text = source->text();
        if (!text.isEmpty())
            insertText(text);
        co_return;
    }
    co_await uploadAndInsert(bytes, QStringLiteral("paste.png"));
}

// Takes bytes and name by value so that the coroutine frame keeps them through the upload; the
// bytes are needed again to show the picture. The busy check is repeated here because another
// action may have begun while the file was being chosen or read.
QCoro::Task<> FeedbackDialog::uploadAndInsert(QByteArray bytes, QString name)
{
    if (busy())
        co_return;
    QPointer<FeedbackDialog> self(this);
    uploading_ = true;
    error_.reset();
    refresh();
    std::optional<QString> url;
    std::optional<QString> failure;
    try {
        url = co_await service_.uploadImage(bytes, name);
    } catch (const std::exception &error) {
        failure = failureText(error);
    }
    // With the dialog closed meanwhile, the result is dropped without a toast, since there is no
    // text left to put the picture in.
    if (!self)
        co_return;
    uploading_ = false;
    refresh();
    // The try block leaves exactly one of url and failure set, so failure can be dereferenced in
    // the other branch.
    if (url)
        insertImageAt(*url, QImage::fromData(bytes));
    else
        showAppToast(QStringLiteral("图片上传失败：") + *failure, AppToastKind::error);
}

QCoro::Task<> FeedbackDialog::submit()
{
    if (busy())
        co_return;
    if (richTextIsEmpty(*editor_->document())) {
        error_ = QStringLiteral("请填写反馈内容");
        refresh();
        co_return;
    }
    QPointer<FeedbackDialog> self(this);
    submitting_ = true;
    error_.reset();
    refresh();
    // Text, contact and type are taken before the first wait, because the editor stays usable and
    // the dialog may be closed while the request runs.
    QString html = richTextHtml(*editor_->document());
    // Remembers which state of the draft is being sent: if it is 12 here and the user types one
    // more letter, it becomes 13 and the draft outlives the successful submit.
    const quint64 sentDraft = draft().revision;
    const QString contact = contact_->text().trimmed();
    const QString type = type_;
    if (attachDiagnostics_) {
        try {
            html += feedback_request::diagnosticsAppendix(co_await Diagnostics::collect());
        } catch (const std::exception &) {
            // sent without the appendix
        }
        // Closing the dialog while the logs are collected stops the submit before anything is
        // sent, and the draft remains. Once the request below has begun, closing no longer
        // prevents the follow-up after success.
        if (!self)
            co_return;
    }
    std::optional<QString> failure;
    try {
        co_await service_.submit(type, html, contact);
    } catch (const std::exception &error) {
        failure = failureText(error);
    }
    if (!failure) {
        // Detached so that reporting the event neither delays closing the dialog nor turns a
        // submit that succeeded into a failure.
        toolkit::startDetached(DeviceService::instance().reportEvent(QStringLiteral("feedback")), "feedback event");
        // Sent: the draft goes, even with the dialog closed meanwhile, unless it was written on since.
        if (draft().revision == sentDraft)
            clearDraft();
    }
    if (!self)
        co_return;
    submitting_ = false;
    if (!failure) {
        kit::closeDialog(this);
        showAppToast(QStringLiteral("反馈已提交，谢谢"), AppToastKind::success);
        co_return;
    }
    // The dialog stays open with its text and shows the reason, so the user can submit again; the
    // draft was not cleared either.
    error_ = failure;
    refresh();
}

QCoro::Task<> showFeedbackDialog(QWidget *context)
{
    toolkit::RootNavigator *navigator = toolkit::RootNavigator::of(context);
    // Checked before the dialog is created, so without a navigator the call ends with nothing made
    // or shown.
    if (!navigator)
        co_return;
    co_await navigator->push(new FeedbackDialog());
}
