#pragma once
// WeChat's sign-in page inside the dialog: an off-the-record web view (made by the web module) that
// loads our wrapper page around WeChat's authorisation page, covered while it loads, with a 15 s
// load limit and the offer to open the page in the browser when it fails or the web module cannot
// be loaded. It reports nothing back: the dialog learns of the sign-in by polling the backend.

#include "ui/kit/buttons.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class QLabel;
class Spinner;

class WechatAuthWebView : public QWidget {
    Q_OBJECT
public:
    explicit WechatAuthWebView(const QString &authUrl, QWidget *parent = nullptr);
    ~WechatAuthWebView() override;

    QString authUrl() const { return authUrl_; }
    bool loaded() const { return loaded_; }
    bool completing() const { return completing_; }
    QString error() const { return error_; }

    QSize sizeHint() const override;

    // The page's events, public for tests that cannot run a web engine.
    void onLoaded();
    void onFailed(const QString &text);
    void onLoadTimeout();
    // Whether the page may go to `url`; a WeChat app link is handed to the system instead.
    bool onNavigation(const QString &url);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void startView();
    static QCoro::Task<> checkPageThenShow(QPointer<WechatAuthWebView> self);
    void showPage(const QString &frameAddress);
    void refreshCover();
    bool narrow() const;

    QString authUrl_;
    QString page_;  // the wrapper page shown
    bool completing_ = false;
    bool loaded_ = false;
    bool checking_ = false;  // the frame's address is being asked before the page is made
    QString error_;
    QTimer loadTimer_;
    QPointer<QWidget> view_;  // from the web module
    QWidget *cover_ = nullptr;
    Spinner *spinner_ = nullptr;
    QLabel *coverText_ = nullptr;
    kit::ActionButton *openButton_ = nullptr;
};
