// The stand-in backend as a program: serves on 127.0.0.1 and prints "PORT <n>" once listening.
//
//   standin_backend [--port N] [--write-config HOME] [--demo] [--auto-authorize-qr MS] [--endless-coach]
//
// --write-config writes HOME/.quorvel/config.json pointing the application and its update feed at
// this server;
// --demo adds the account "demo@quorvel.test" with the password "quorvel123";
// --auto-authorize-qr authorizes every new QR session after MS milliseconds;
// --endless-coach makes every coach answer go on without end, as fast as the connection takes it.
#include "standin_backend_config.h"
#include "standin_server.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QTextStream>

#include <csignal>

#include <sys/prctl.h>
#include <unistd.h>

namespace {

// Turns the command line into a running server: main ties the process to its parent, registers the
// endpoints, listens, adds the demo data if asked, writes the config if asked and only then
// announces the port. The order matters, because the base URL and the config need the port that
// listening returns, and whoever reads the PORT line can count on the earlier steps being done. A
// failure to listen or to write the config ends the program with 1 and no PORT line.
bool writeConfig(const QString &home, const QString &baseUrl)
{
    const QString folder = home + QStringLiteral("/.quorvel");
    if (!QDir().mkpath(folder))
        return false;
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile file(folder + QStringLiteral("/config.json"));
    // Replaces an earlier config as a whole, so settings from another run do not remain.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(QJsonDocument(standinConfig(baseUrl)).toJson());
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    // A test that dies takes its stand-in along (it would hold the test's output open for ever).
    const pid_t parent = getppid();
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // Catches a parent that died before prctl took effect: no signal would come for it, but the
    // process has a new parent by then, so getppid() no longer gives the first value.
    if (getppid() != parent)
        return 1;
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("port"), QStringLiteral("port (0: a free one)"), QStringLiteral("port"),
                      QStringLiteral("0")});
    parser.addOption({QStringLiteral("write-config"), QStringLiteral("home folder"), QStringLiteral("home")});
    parser.addOption({QStringLiteral("demo"), QStringLiteral("add a demo account")});
    parser.addOption({QStringLiteral("auto-authorize-qr"), QStringLiteral("milliseconds"), QStringLiteral("ms"),
                      QStringLiteral("0")});
    parser.addOption({QStringLiteral("endless-coach"), QStringLiteral("coach answers without end")});
    parser.addHelpOption();
    parser.process(app);

    standin::Server server;
    standin::registerAccountEndpoints(server);
    standin::registerTelemetryEndpoints(server);
    standin::registerUpdateFeedEndpoints(server);
    standin::registerSpeechEndpoints(server);
    standin::registerGameEndpoints(server);
    standin::registerNoticeEndpoints(server);
    standin::registerFeedbackEndpoints(server);
    standin::registerChatEndpoints(server);
    server.autoAuthorizeQrMs = parser.value(QStringLiteral("auto-authorize-qr")).toInt();
    // Can be set after the endpoints are registered, because the chat handler holds the server by
    // reference and reads this on each request.
    server.endlessCoach = parser.isSet(QStringLiteral("endless-coach"));

    // Port 0 asks the system for a free port, and the returned number is the real one. Text that
    // is no number, or a number above 65535, also parses as 0.
    const quint16 port = server.listen(QHostAddress::LocalHost, parser.value(QStringLiteral("port")).toUShort());
    QTextStream out(stdout);
    if (port == 0) {
        QTextStream(stderr) << "standin_backend: cannot listen" << Qt::endl;
        return 1;
    }
    server.baseUrl = QStringLiteral("http://127.0.0.1:") + QString::number(port);

    if (parser.isSet(QStringLiteral("demo"))) {
        standin::Account demo;
        // Advances the server's counter, so the demo account's id is not taken from it a second
        // time.
        demo.userId = server.nextUserId++;
        demo.account = demo.email = QStringLiteral("demo@quorvel.test");
        demo.password = QStringLiteral("quorvel123");
        demo.nickname = QStringLiteral("演示棋友");
        server.accounts.append(demo);
        // The two notices need different ids, since read marks are kept by id alone: marking 1
        // leaves 2 unread.
        server.notices.append(QJsonObject{{QStringLiteral("id"), 1},
                                          {QStringLiteral("title"), QStringLiteral("新版本上线：复盘讲解更清楚了")},
                                          {QStringLiteral("content"),
                                           QStringLiteral("复盘时 AI 会指出每一步的得失，欢迎试用。")},
                                          {QStringLiteral("type"), QStringLiteral("system")},
                                          {QStringLiteral("showInBanner"), true},
                                          {QStringLiteral("time"), QStringLiteral("2026-03-05T10:00:00+08:00")}});
        server.notices
            .append(QJsonObject{{QStringLiteral("id"), 2},
                                {QStringLiteral("title"), QStringLiteral("春季线上围棋赛报名开始")},
                                {QStringLiteral("content"), QStringLiteral("三月底前报名，业余段位均可参加。")},
                                {QStringLiteral("type"), QStringLiteral("activity")},
                                {QStringLiteral("link"), QStringLiteral("https://www.quorvel.invalid/spring")},
                                {QStringLiteral("time"), QStringLiteral("2026-03-12T09:30:00+08:00")}});
    }
    if (parser.isSet(QStringLiteral("write-config"))
        && !writeConfig(parser.value(QStringLiteral("write-config")), server.baseUrl)) {
        QTextStream(stderr) << "standin_backend: cannot write config.json" << Qt::endl;
        return 1;
    }
    // Qt::endl also flushes, which a program waiting on a pipe needs: otherwise the line could
    // stay in the buffer while exec() runs.
    out << "PORT " << port << Qt::endl;
    return app.exec();
}
