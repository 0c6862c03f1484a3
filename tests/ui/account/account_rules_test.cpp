// The account dialogs' pure rules: input checks, button texts, the countdown and the QR poller
// driven by hand, the WeChat page's address and size rules, QR encoding.
#include "support/run_task.h"
#include "ui/account/account_rules.h"
#include "ui/account/qr_poller.h"
#include "ui/account/resend_countdown.h"
#include "ui/account/wechat_auth_page.h"
#include "ui/kit/qr_code.h"

#include <QCoro/QCoroTimer>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QUrl>
#include <gtest/gtest.h>

using namespace account_rules;

namespace {

// Holds the rules to exact user-visible texts, so a changed word or a changed order of checks
// fails here. The form tests run tables of inputs through free functions, where an empty optional
// from none() means that the input is accepted. The countdown and the poller move on by tick()
// calls; ManualPolls hands the poller coroutines that stay open until a test answers them, and
// running the event loop then brings the result back to the poller. The page tests follow an
// address through iframeUrl and wrapperHtml to classify, which needs the finished page to
// recognise it. The last test encodes a QR matrix and reads painted pixels back.
std::optional<QString> none()
{
    return std::nullopt;
}

}  // namespace

TEST(AccountRules, LoginFormChecksInOrder)
{
    struct Case {
        LoginForm form;
        std::optional<QString> error;
    };
    // Registration compares the password untrimmed: " 12345" is five digits and a blank, so it
    // reaches the minimum of 6 and passes. The row with "12345" and "x" breaks two rules at once,
    // which is what fixes the order of the messages.
    const Case cases[] = {
        // Password sign-in: the password as typed (a blank is a password), the account trimmed.
        {{.account = "13800000000", .password = "secret"}, none()},
        {{.account = "  ", .password = "secret"}, "请填写账号和密码"},
        {{.account = "a@b.c", .password = ""}, "请填写账号和密码"},
        {{.account = "a@b.c", .password = " "}, none()},
        // Code sign-in: account and code trimmed.
        {{.codeTab = true, .account = "a@b.c", .code = "123456"}, none()},
        {{.codeTab = true, .account = "a@b.c", .code = "   "}, "请填写账号和验证码"},
        {{.codeTab = true, .account = "", .code = "1"}, "请填写账号和验证码"},
        // Registration: a short password is reported before a differing repetition.
        {{.registering = true, .account = "a", .code = "1", .password = "12345", .confirm = "x"}, "密码至少 6 位"},
        {{.registering = true, .account = "a", .code = "1", .password = "123456", .confirm = "123457"},
         "两次输入的密码不一致"},
        {{.registering = true, .account = "a", .code = "1", .password = " 12345", .confirm = " 12345"}, none()},
        {{.registering = true, .account = "a", .code = "", .password = "123456", .confirm = "123456"},
         "请填写账号和验证码"},
        // The tab does not matter in registration mode.
        {{.registering = true, .codeTab = true, .account = "a", .code = "1", .password = "123456", .confirm = "123456"},
         none()},
    };
    // EXPECT rather than ASSERT, so one failing row does not hide the rows after it. The password
    // is printed too because the registration rows share the account "a".
    for (const Case &c : cases)
        EXPECT_EQ(checkLogin(c.form), c.error) << c.form.account.toStdString() << "/" << c.form.password.toStdString();
    // A tab counts as blank here just as a space does.
    EXPECT_EQ(checkCodeRequest(" \t"), std::optional<QString>("请输入手机号或邮箱"));
    // One letter between blanks is enough: this check looks for emptiness after trimming, not for
    // the form of a phone number or mail address.
    EXPECT_EQ(checkCodeRequest(" a "), none());
}

TEST(AccountRules, CodeButtonTexts)
{
    // Sending wins over a running countdown: with 30 seconds left the text still says that the
    // code is being sent.
    EXPECT_EQ(loginCodeButtonText(true, 30), "发送中…");
    EXPECT_EQ(loginCodeButtonText(false, 60), "60s 后重发");
    EXPECT_EQ(loginCodeButtonText(false, 0), "获取验证码");
    // The bind dialog's text has a space between the number and the "s", the login dialog's has
    // none, so the two functions cannot simply share one text.
    EXPECT_EQ(bindCodeButtonText(false, 59), "59 s 后重发");
    EXPECT_EQ(bindCodeButtonText(true, 0), "发送中…");
    EXPECT_EQ(bindCodeButtonText(false, 0), "获取验证码");
}

TEST(AccountRules, BindTextsByKind)
{
    struct Case {
        // Three-valued: empty means that either a phone number or a mail address will do, false
        // asks for a phone number, true for a mail address.
        BindKind kind;
        const char *label, *title, *note;
    };
    const Case cases[] = {
        {std::nullopt, "手机号或邮箱", "绑定手机号 / 邮箱",
         "建议绑定手机号或邮箱：孩子的棋谱都跟着账号走，换设备或更换微信也能找回来。"},
        {false, "手机号", "绑定手机号", "绑定后可用手机号验证码登录本账号，换设备也能找回。"},
        {true, "邮箱", "绑定邮箱", "绑定后可用邮箱验证码登录本账号，换设备也能找回。"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(bindLabel(c.kind), c.label);
        EXPECT_EQ(bindTitle(c.kind), c.title);
        EXPECT_EQ(bindNote(c.kind), c.note);
        // The messages are put together from the row's own label, so for the phone kind this
        // expects "请输入手机号". Changing a label changes the error texts with it.
        EXPECT_EQ(checkBindCodeRequest(c.kind, "  "), QString("请输入") + c.label);
        // The account is filled in and only the code is blank, yet the message names both fields;
        // there is no separate text for a missing code.
        EXPECT_EQ(checkBind(c.kind, " x ", " "), QString("请填写") + c.label + "和验证码");
        EXPECT_EQ(checkBind(c.kind, " x ", "1"), none());
    }
    // Without a merge the name is ignored, even when one is given.
    EXPECT_EQ(bindSuccessToast(false, QString("小明")), "绑定成功");
    EXPECT_EQ(bindSuccessToast(true, std::nullopt), "该账号已注册过，已合并到原账号");
    // A name that is present but null is not the same as no name: it keeps the brackets with
    // nothing between them, while std::nullopt above leaves them out. Testing the string for
    // emptiness instead of the optional would lose this difference.
    EXPECT_EQ(bindSuccessToast(true, QString()), "该账号已注册过，已合并到原账号「」");
    EXPECT_EQ(bindSuccessToast(true, QString("小明")), "该账号已注册过，已合并到原账号「小明」");
}

TEST(AccountRules, PasswordChangeAndDeletionChecks)
{
    struct Case {
        bool hasPassword;
        QString oldPassword, newPassword, repeat;
        std::optional<QString> error;
    };
    // The first row breaks three rules at once and must report the missing old password; the
    // second has that password and must report the length before the repetition. Without an
    // existing password the old one is not asked for. Nothing is trimmed: "123456 " differs from
    // "123456", and a single blank is accepted as an old password.
    const Case cases[] = {
        {true, "", "12345", "x", "请输入原密码"},         {true, "old", "12345", "x", "新密码至少 6 位"},
        {false, "", "12345", "12345", "新密码至少 6 位"}, {false, "", "123456", "123456 ", "两次输入的新密码不一致"},
        {false, "", " 12345", " 12345", none()},          {true, " ", "abcdef", "abcdef", none()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(checkPasswordChange(c.hasPassword, c.oldPassword, c.newPassword, c.repeat), c.error)
            << c.newPassword.toStdString();

    EXPECT_TRUE(canConfirmDeletion(false, "注销"));
    // Blanks around the word are dropped, but one inside it, as two lines below, makes it a
    // different word.
    EXPECT_TRUE(canConfirmDeletion(false, "  注销 "));
    // When the first argument is true, even the right word does not allow confirming.
    EXPECT_FALSE(canConfirmDeletion(true, "注销"));
    EXPECT_FALSE(canConfirmDeletion(false, "注 销"));
    EXPECT_FALSE(canConfirmDeletion(false, ""));
    EXPECT_EQ(providerName("wechat"), "微信");
    EXPECT_EQ(providerName("alipay"), "支付宝");
    // A provider without a name of its own comes back unchanged, so the caller has a text to show.
    EXPECT_EQ(providerName("apple"), "apple");
}

TEST(ResendCountdownTest, CountsDownOnceASecondAndStopsAtZero)
{
    ResendCountdown countdown;
    // Attached before start(), because the change that start() itself reports is part of the count
    // checked below.
    QSignalSpy changed(&countdown, &ResendCountdown::changed);
    EXPECT_EQ(countdown.seconds(), 0);
    countdown.start();
    EXPECT_EQ(countdown.seconds(), 60);
    EXPECT_TRUE(countdown.running());
    // Ticks are called directly and the test runs no event loop, so a real timer cannot add ticks
    // of its own and the numbers stay exact.
    countdown.tick();
    EXPECT_EQ(countdown.seconds(), 59);
    // 58 ticks take the count from 59 to 1, the last value at which it must still be running.
    for (int i = 0; i < 58; ++i)
        countdown.tick();
    EXPECT_EQ(countdown.seconds(), 1);
    EXPECT_TRUE(countdown.running());
    countdown.tick();
    EXPECT_EQ(countdown.seconds(), 0);
    EXPECT_FALSE(countdown.running());
    countdown.tick();  // a stray tick after the end changes nothing
    EXPECT_EQ(countdown.seconds(), 0);
    // One change from start() and one from each of the 60 ticks down to zero make 61; the stray
    // tick must not emit.
    EXPECT_EQ(changed.size(), 61);
    // Starting again during a countdown begins at 60.
    countdown.start();
    countdown.tick();
    countdown.start();
    EXPECT_EQ(countdown.seconds(), 60);
}

namespace {

// A backend of QR polls answered by hand: each poll waits until the test answers it.
struct ManualPolls {
    // Shared between the list and the waiting coroutine, so an entry stays valid for whichever of
    // them outlives the other, and growing the list does not move it.
    struct Pending {
        QString state;
        std::optional<QrPollResult> answer;
        bool fail = false;
    };
    // Kept in the order asked and never removed, so an index means the same poll throughout a
    // test.
    QList<std::shared_ptr<Pending>> polls;

    QrPoller::Poll poll()
    {
        // The captured pointer is used only before the first suspension. After that the coroutine
        // touches just its own `pending`, so it can go on even when the poller that held this
        // lambda has been destroyed.
        return [this](QString state) -> QCoro::Task<QrPollResult> {
            auto pending = std::make_shared<Pending>();
            pending->state = state;
            polls.append(pending);
            // Wakes about every millisecond to look for an answer, which needs a running event
            // loop; setting an answer therefore has no effect until the test waits.
            while (!pending->answer && !pending->fail)
                co_await QCoro::sleepFor(std::chrono::milliseconds(1));
            // Thrown inside the coroutine, so whoever awaits the poll meets it the way a failed
            // request would arrive.
            if (pending->fail)
                throw AuthException(QStringLiteral("网络错误"));
            co_return *pending->answer;
        };
    }
    void answer(int index, const QString &status) { polls[index]->answer = QrPollResult{status, std::nullopt}; }
};

}  // namespace

TEST(QrPollerTest, NeverOverlapsAndReportsAnEndingAnswerOnce)
{
    // Declared before the poller so that it is destroyed after it, since the poll function points
    // back to this object.
    ManualPolls backend;
    QrPoller poller(backend.poll());
    QSignalSpy answered(&poller, &QrPoller::answered);
    poller.tick();  // no session yet: nothing is asked
    EXPECT_EQ(backend.polls.size(), 0);
    poller.start("s1");
    poller.tick();
    poller.tick();  // the first poll is still out: skipped
    // Checked without waiting: the coroutine runs up to its first sleep within tick(), so the
    // request is already recorded.
    EXPECT_EQ(backend.polls.size(), 1);
    EXPECT_EQ(backend.polls[0]->state, "s1");

    backend.answer(0, "pending");
    // ASSERT, because the next tick() would be skipped while this poll is out and polls[1] would
    // then not exist.
    ASSERT_TRUE(testsupport::waitFor([&] { return !poller.polling(); }));
    EXPECT_EQ(answered.size(), 1);
    // A failed poll is ignored; polling goes on.
    poller.tick();
    backend.polls[1]->fail = true;
    ASSERT_TRUE(testsupport::waitFor([&] { return !poller.polling(); }));
    EXPECT_EQ(answered.size(), 1);
    EXPECT_TRUE(poller.active());

    poller.tick();
    backend.answer(2, "authorized");
    ASSERT_TRUE(testsupport::waitFor([&] { return answered.size() == 2; }));
    EXPECT_FALSE(poller.active());
    poller.tick();
    // Still three polls: the authorization ended the session, so the last tick asked nothing.
    EXPECT_EQ(backend.polls.size(), 3);
}

TEST(QrPollerTest, AfterStopOnlyALateAuthorizationIsReported)
{
    ManualPolls backend;
    QrPoller poller(backend.poll());
    QSignalSpy answered(&poller, &QrPoller::answered);
    // Both rounds use the same poller, so it must also be able to start again after stop(). The
    // poll is already out when stop() comes, and its answer arrives afterwards.
    for (const char *late : {"expired", "authorized"}) {
        poller.start("s");
        poller.tick();
        poller.stop();
        backend.answer(backend.polls.size() - 1, late);
        ASSERT_TRUE(testsupport::waitFor([&] { return !poller.polling(); }));
    }
    // Two late answers but one report: "expired" no longer matters once polling has stopped, while
    // "authorized" means that the user did sign in.
    ASSERT_EQ(answered.size(), 1);
    EXPECT_EQ(answered[0][0].value<QrPollResult>().status, "authorized");

    // A poller gone before the answer drops it.
    auto *gone = new QrPoller(backend.poll());
    QSignalSpy goneAnswered(gone, &QrPoller::answered);
    gone->start("t");
    gone->tick();
    delete gone;
    backend.answer(backend.polls.size() - 1, "authorized");
    // Without this wait the count below would be zero simply because the coroutine had not yet
    // resumed.
    ASSERT_TRUE(testsupport::waitForDetachedWork());  // the poll has come back
    EXPECT_EQ(goneAnswered.size(), 0);
}

TEST(WechatAuthPage, IframeAddressDropsTheFragmentAndAddsTheStyle)
{
    // This address already has a query, so the additions are joined with "&"; the plain address
    // below has none and gets "?". The fragment has to go first, or the additions would land
    // behind the "#" and not be part of the query.
    const QString withQuery =
        wechat_auth::iframeUrl("https://open.weixin.qq.com/connect/qrconnect?appid=x&state=s#wechat_redirect", false);
    EXPECT_TRUE(withQuery.startsWith(
        "https://open.weixin.qq.com/connect/qrconnect?appid=x&state=s&login_type=jssdk&self_redirect=true&href="));
    EXPECT_FALSE(withQuery.contains("#"));
    const QString plain = wechat_auth::iframeUrl("https://example.test/auth", true);
    EXPECT_TRUE(plain
                    .startsWith("https://example.test/auth?login_type=jssdk&self_redirect=true&href=data%3Atext%2Fcss%3Bbase64%2C"));

    // The style address decodes back to the narrow or wide style text.
    for (bool narrow : {true, false}) {
        const QString url = wechat_auth::iframeUrl("https://example.test/auth", narrow);
        // Takes what follows "href=" and undoes the percent encoding, which had protected the
        // characters of the data address inside the query.
        const QString href = QUrl::fromPercentEncoding(url.section("href=", 1).toLatin1());
        ASSERT_TRUE(href.startsWith("data:text/css;base64,"));
        // 21 is the length of "data:text/css;base64,", the prefix asserted just above; what
        // remains is pure base64.
        const QString css = QString::fromUtf8(QByteArray::fromBase64(href.mid(21).toLatin1()));
        EXPECT_TRUE(css.startsWith(narrow ? ".impowerBox .qrcode{width:240px;margin-top:14px}"
                                          : ".impowerBox .qrcode{width:180px;margin-top:10px}"));
        EXPECT_TRUE(css.endsWith(narrow ? ".js_quick_login{padding-top:70px}" : ".js_quick_login{padding-top:55px}"));
    }
}

TEST(WechatAuthPage, WrapperSizeAndNavigationRules)
{
    EXPECT_EQ(wechat_auth::wrapperHtml("https://x.test/a?b=1&c=2"),
              "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<style>\n"
              "html,body{height:100%;margin:0;padding:0;overflow:hidden;background:#fff}\n"
              "iframe{display:block;border:0;width:100%;height:100%}\n</style>\n</head>\n<body>\n"
              "<iframe src=\"https://x.test/a?b=1&amp;c=2\" scrolling=\"no\"></iframe>\n</body>\n</html>\n");

    struct SizeCase {
        int window;
        QSize size;
        bool narrow;
    };
    // The switch lies between 479 and 480. Narrow windows get the larger view, 320 wide, until the
    // window itself is too small for it: at 360 the width gives way to 288 while the height stays
    // 400.
    for (const SizeCase &c :
         {SizeCase{1000, {220, 300}, false}, SizeCase{480, {220, 300}, false}, SizeCase{479, {320, 400}, true},
          SizeCase{400, {320, 400}, true}, SizeCase{360, {288, 400}, true}}) {
        EXPECT_EQ(wechat_auth::viewSizeFor(c.window).size, c.size) << c.window;
        EXPECT_EQ(wechat_auth::viewSizeFor(c.window).narrow, c.narrow) << c.window;
    }

    using wechat_auth::Navigation;
}

TEST(WechatAuthPage, AddressFromTheBackendCannotBreakOutOfTheAttribute)
{
    // Ends in "&b" to check the order of escaping too: the ampersand must be replaced before the
    // others, or "&quot;" would turn into "&amp;quot;".
    const QString html = wechat_auth::wrapperHtml("https://x.test/a\"><script>alert(1)</script><i a=\"&b");
    EXPECT_FALSE(html.contains("<script>"));
    EXPECT_TRUE(html.contains("<iframe src=\"https://x.test/a&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;&lt;i a=&quot;&amp;b\" "
                              "scrolling=\"no\"></iframe>"));
}

TEST(WechatAuthPage, NavigationStaysOnTheSignInPages)
{
    using wechat_auth::Navigation;
    const QString wechat =
        "https://open.weixin.qq.com/connect/qrconnect?appid=a&redirect_uri="
        "https%3A%2F%2Fapi.test%2Fapi%2Fquorvel%2Fauth%2Foauth%2Fcallback%2Fwechat&state=s#wechat_redirect";
    // Carries no redirect_uri; the callback is then expected on this address's own host and port,
    // so 8080 completes or is allowed and 9999 is refused.
    const QString standin = "http://127.0.0.1:8080/standin/qr/qr1-ab";
    // Built with the same two functions that make the real page, because classify compares a data
    // address with this text.
    const QString page = wechat_auth::wrapperHtml(wechat_auth::iframeUrl(wechat, false));
    const QString pageAsBase64 = "data:text/html;charset=UTF-8;base64," + QString::fromLatin1(page.toUtf8().toBase64());
    const QString pageAsText = "data:text/html;charset=UTF-8," + QString::fromLatin1(page.toUtf8().toPercentEncoding());
    // Begins with a doctype like the wrapper page, so the rows using it show that the content
    // decides, not the data:text/html prefix.
    const QString script = "<!DOCTYPE html><html><body><script>fetch('https://evil.test/')</script></body></html>";
    struct Case {
        QString url;
        // The sign-in address the view was opened with, against which `url`, the place being
        // navigated to, is judged.
        QString auth;
        Navigation expected;
    };
    const Case cases[] = {
        {"weixin://dl/business/?t=abc", wechat, Navigation::handToSystem},
        {"https://api.test/api/quorvel/auth/oauth/callback/wechat?code=1", wechat, Navigation::completing},
        {"https://open.weixin.qq.com/connect/qrconnect?appid=a", wechat, Navigation::allow},
        {"https://lp.open.weixin.qq.com/connect/l/qrconnect", wechat, Navigation::allow},
        // the wrapper page itself, in either form of a data address
        {pageAsBase64, wechat, Navigation::allow},
        {pageAsText, wechat, Navigation::allow},
        // any other page of our own making: what a framed page would send its frame to
        {"data:text/html;charset=UTF-8," + QString::fromLatin1(script.toUtf8().toPercentEncoding()), wechat,
         Navigation::refuse},
        {"data:text/html;base64," + QString::fromLatin1(script.toUtf8().toBase64()), wechat, Navigation::refuse},
        {"DATA:text/html,%3C!DOCTYPE", wechat, Navigation::refuse},
        {"about:blank", wechat, Navigation::allow},
        {"http://127.0.0.1:8080/standin/qr/qr1-ab?x=1", standin, Navigation::allow},
        {"http://127.0.0.1:8080/api/quorvel/auth/oauth/callback/wechat?code=1", standin, Navigation::completing},
        // the callback path on a site that is not the redirect's
        {"https://evil.test/api/quorvel/auth/oauth/callback/wechat", wechat, Navigation::refuse},
        {"http://api.test/api/quorvel/auth/oauth/callback/wechat", wechat, Navigation::refuse},
        // elsewhere: plain http to the provider, look-alike hosts, local files, other schemes
        {"http://open.weixin.qq.com/connect/qrconnect", wechat, Navigation::refuse},
        {"https://weixin.qq.com.evil.test/", wechat, Navigation::refuse},
        {"https://evil.test/", wechat, Navigation::refuse},
        {"file:///etc/passwd", wechat, Navigation::refuse},
        {"javascript:alert(1)", wechat, Navigation::refuse},
        {"data:text/plain,hi", wechat, Navigation::refuse},
        {"http://127.0.0.1:9999/standin/qr/qr1-ab", standin, Navigation::refuse},
        {"", wechat, Navigation::refuse},
    };
    // Only the first 80 characters are printed, since the data addresses contain a whole page.
    for (const Case &c : cases)
        EXPECT_EQ(wechat_auth::classify(c.url, c.auth, page), c.expected) << c.url.left(80).toStdString();
}

TEST(QrCode, EncodesTextIntoModulesWithFinderPatterns)
{
    const QrMatrix matrix = encodeQr("http://127.0.0.1:8080/standin/qr/qr1-abc");
    ASSERT_GE(matrix.size, 21);
    // Version v has 17 + 4v modules a side: 21 for version 1, 25 for version 2.
    EXPECT_EQ((matrix.size - 17) % 4, 0);  // a QR version's side
    // The three finder patterns: dark 7 x 7 rings in three corners, light inside their ring.
    for (auto [x0, y0] : {std::pair{0, 0}, std::pair{matrix.size - 7, 0}, std::pair{0, matrix.size - 7}}) {
        EXPECT_TRUE(matrix.isDark(x0, y0));
        EXPECT_TRUE(matrix.isDark(x0 + 6, y0 + 6));
        EXPECT_FALSE(matrix.isDark(x0 + 1, y0 + 1));
        // The centre of the pattern's dark 3 x 3 core, which lies inside the light ring.
        EXPECT_TRUE(matrix.isDark(x0 + 3, y0 + 3));
    }
    // 300 characters need a higher version than the short address, so the side must grow with the
    // text.
    EXPECT_GT(encodeQr(QString(300, QChar('x'))).size, matrix.size);

    QImage image(180, 180, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    paintQr(painter, image.rect(), matrix, Qt::black);
    painter.end();
    // One light module is kept on either side, hence the 2, and modules are whole pixels. For a
    // side of 29, 180 / 31 gives 5 pixels.
    const int module = 180 / (matrix.size + 2);
    // Centres what the division left over, then steps past the light border: for a side of 29,
    // (180 - 155) / 2 + 5 = 17 is the left edge of the first module.
    const int origin = (180 - module * (matrix.size + 2)) / 2 + module;
    // Samples the middle of a module, away from its edges: module (0, 0) is dark ring, and (1, 1)
    // on the next line is light.
    EXPECT_EQ(image.pixelColor(origin + module / 2, origin + module / 2), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(origin + module + module / 2, origin + module + module / 2), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(1, 1), QColor(Qt::white));  // the quiet zone
}
