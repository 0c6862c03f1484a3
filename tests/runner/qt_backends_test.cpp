// The Qt back ends against the real Qt Multimedia, TextToSpeech and file dialog (offscreen).

#include "app_delegate.h"
#include "qt_audio_backend.h"
#include "qt_dialog_backend.h"
#include "qt_speech_backend.h"

#include "started.h"
#include "support/queued_work.h"
#include "support/run_task.h"
#include "support/temp_home.h"
#include "wav.h"

#include <QAudioDevice>
#include <QFileDialog>
#include <QLineEdit>
#include <QMediaDevices>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTreeView>
#include <gtest/gtest.h>

using testsupport::Started;

namespace {

// The media back end is chosen once, at first use, as the host chooses it.
const bool kMediaBackendChosen = (runner::AppDelegate::prepareEnvironment(), true);

// Only the ending counts, and its case does not: "A.SGF" is kept as typed, while "a.v2" and
// "a.sgf.txt" get a second ending rather than having the one they carry replaced.
TEST(SgfSuffix, IsAddedWhenTheNameLacksIt)
{
    const std::pair<QString, QString> cases[] = {
        {"/d/对局", "/d/对局.sgf"},
        {"/d/a.sgf", "/d/a.sgf"},
        {"/d/A.SGF", "/d/A.SGF"},
        {"/d/a.v2", "/d/a.v2.sgf"},
        {"/d/a.sgf.txt", "/d/a.sgf.txt.sgf"},
    };
    for (const auto &[chosen, expected] : cases)
        EXPECT_EQ(runner::withSgfSuffix(chosen), expected);
}

// The dot belongs to the suffix, so a file named just "sgf" is refused, and an ".sgf" in the
// middle of a name does not help.
TEST(SgfSuffix, OnlySgfFilesCanBeOpened)
{
    const std::pair<QString, bool> cases[] = {
        {"/d/a.sgf", true},  {"/d/A.SGF", true}, {"/d/a.sgf.txt", false},
        {"/d/a.txt", false}, {"/d/sgf", false},  {"/etc/passwd", false},
    };
    for (const auto &[chosen, openable] : cases)
        EXPECT_EQ(runner::isSgfPath(chosen), openable) << chosen.toStdString();
}

// The scale 0 to 1 is stretched linearly onto Qt's -1 to 1, so 0.5 lands on 0.0 and 0.75 on 2 *
// 0.75 - 1 = 0.5. Input outside the scale is clamped: 2.0 gives 1.0 and -3.0 gives -1.0.
TEST(SpeechRate, MapsTheNormalPaceToQtsNormal)
{
    const std::pair<double, double> cases[] = {{0.5, 0.0},  {0.0, -1.0}, {1.0, 1.0},
                                               {0.75, 0.5}, {2.0, 1.0},  {-3.0, -1.0}};
    for (const auto &[given, expected] : cases)
        EXPECT_DOUBLE_EQ(runner::qtSpeechRate(given), expected) << given;
}

class QtAudioBackendTest : public ::testing::Test {
protected:
    // Runs the asynchronous open to its end, with 20 seconds allowed for it. A null pointer means
    // the file could not be opened as audio.
    std::unique_ptr<runner::AudioClip> open(const QString &path)
    {
        return testsupport::runTask(backend.openSpeech(path), std::chrono::seconds(20));
    }
    // Declared before the back end, so it is destroyed after it and the clip files outlast
    // whatever may still have them open.
    QTemporaryDir dir;
    runner::QtAudioBackend backend;
};

TEST_F(QtAudioBackendTest, ReportsTheDurationOfAWav)
{
    const QString wav = dir.filePath("clip.wav");
    ASSERT_TRUE(testsupport::writeWav(wav, 750));
    const auto clip = open(wav);
    ASSERT_TRUE(clip);
    EXPECT_NEAR(clip->durationSeconds(), 0.75, 0.02);
}

TEST_F(QtAudioBackendTest, ReportsTheDurationOfAnMp3)
{
    const QString lame = QStandardPaths::findExecutable("lame");
    if (lame.isEmpty())
        GTEST_SKIP() << "no MP3 encoder (lame) installed";
    const QString wav = dir.filePath("clip.wav");
    const QString mp3 = dir.filePath("clip.mp3");
    ASSERT_TRUE(testsupport::writeWav(wav, 2000, 16000));
    // execute() blocks until the encoder has ended and returns its exit code, so the MP3 is
    // complete before it is opened; a crash or a failed start gives a negative code and fails
    // here.
    ASSERT_EQ(QProcess::execute(lame, {"--quiet", wav, mp3}), 0);
    const auto clip = open(mp3);
    ASSERT_TRUE(clip);
    // The margin is wider than for the WAV because MP3 holds whole frames and the encoder pads the
    // ends, so the length is not exactly that of the source.
    EXPECT_NEAR(clip->durationSeconds(), 2.0, 0.1);
}

TEST_F(QtAudioBackendTest, FilesThatAreNotAudioDoNotOpen)
{
    QFile text(dir.filePath("notes.wav"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("these are not samples\n");
    // Closing flushes the buffered text to disk; otherwise the back end could be handed an empty
    // file instead of one with wrong content.
    text.close();
    // Four ways to fail: no such file, text under an audio name, an empty path and a folder. Each
    // must end in a null clip rather than leave the open pending.
    for (const QString &path : {dir.filePath("missing.wav"), text.fileName(), QString(), dir.path()}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_FALSE(open(path));
    }
}

TEST(QtSpeechBackend, EveryUtteranceReportsItsEnd)
{
    // Here the engine usually fails at once (no audio device); with a device it speaks and ends.
    runner::QtSpeechBackend speech;
    std::vector<quint64> ended;
    speech.setEndedHandler([&](quint64 utterance) { ended.push_back(utterance); });
    // Waits for at least this many ends. The callers drop the result, as the comparison at the end
    // of the test catches both a missing end and one too many.
    const auto endedCount = [&](size_t count) {
        return testsupport::waitFor([&] { return ended.size() >= count; }, std::chrono::seconds(10));
    };
    speech.say("hello", "en-US", 0.5, 1);
    endedCount(1);
    speech.say("again", "zh-CN", std::nullopt, 2);  // an engine already failed says so at once
    endedCount(2);
    speech.say("   ", "zh-CN", std::nullopt, 3);  // nothing to say
    endedCount(3);
    // stop() follows without the event loop running in between. Whether the engine was speaking or
    // had already failed, utterance 4 must end exactly once.
    speech.say("a longer sentence to speak for a while", "zh-CN", std::nullopt, 4);
    speech.stop();
    endedCount(4);
    // A second end of the stopped utterance would come with the state change that reported the
    // first: it is queued by now.
    testsupport::drainQueuedWork();
    // Comparing the whole list checks order and count together: a doubled end would give {1, 2, 3,
    // 4, 4} and fail.
    EXPECT_EQ(ended, (std::vector<quint64>{1, 2, 3, 4}));
}

TEST(QtSpeechBackend, WithoutAnAudioDeviceEvenAReachableSpeechDaemonAnswersAtOnce)
{
    if (!QMediaDevices::defaultAudioOutput().isNull())
        GTEST_SKIP() << "this machine has an audio device";
    if (QStandardPaths::findExecutable("speech-dispatcher").isEmpty())
        GTEST_SKIP() << "no Speech Dispatcher installed";
    // The daemon a program reaches by default, started in this test's own runtime folder.
    testsupport::TempHome home;
    // An address inherited from the environment would lead the client to some other daemon. This
    // has to happen before the back end is built and first used.
    home.unset("SPEECHD_ADDRESS");
    runner::QtSpeechBackend speech;
    std::vector<quint64> ended;
    speech.setEndedHandler([&](quint64 utterance) { ended.push_back(utterance); });
    speech.say("你好，我来给你讲讲这步棋", "zh-CN", 0.5, 7);
    // A timeout is not checked here; it leaves the list empty, which the next line reports.
    testsupport::waitFor([&] { return !ended.empty(); });
    EXPECT_EQ(ended, (std::vector<quint64>{7}));
}

class QtDialogBackendTest : public ::testing::Test {
protected:
    // The dialogs are modal to this window, so it is shown before a test opens one.
    QtDialogBackendTest() { window.show(); }

    // What a user does: type a name into the dialog's name field and confirm.
    static void typeAndConfirm(QFileDialog *dialog, const QString &directory, const QString &name)
    {
        // The folder comes first because the bare name typed next is resolved against the folder
        // the dialog is showing.
        dialog->setDirectory(directory);
        dialog->findChild<QLineEdit *>("fileNameEdit")->setText(name);
        QMetaObject::invokeMethod(dialog, "accept");  // protected in QFileDialog, a slot all the same
    }

    QFileDialog *shownDialog()
    {
        // The dialog may be created only once the event loop runs, so the loop gets its turn
        // before the search. Dialogs are found as children of the window, and the last is taken in
        // case an earlier one has not been deleted yet.
        testsupport::settle();
        const auto dialogs = window.findChildren<QFileDialog *>();
        return dialogs.isEmpty() ? nullptr : dialogs.last();
    }
    // Lets the loop deliver the answer, then throws if there is none, which fails the test instead
    // of reading a value that was never set. The result is a reference, so the Started object must
    // outlive its use.
    template <typename T>
    static const T &finished(const Started<T> &task)
    {
        testsupport::settle();
        if (!task.done())
            throw std::runtime_error("the dialog has not answered");
        return task.value();
    }

    QTemporaryDir dir;
    // The back end is given a pointer to this window, so the window is declared first and
    // destroyed last.
    QWidget window;
    runner::QtDialogBackend backend{&window};
};

TEST_F(QtDialogBackendTest, SaveDialogIsModalToTheWindowAndOffersOnlySgf)
{
    const Started<std::optional<QString>> choice(backend.chooseSaveFile("对局.sgf", QString()));
    QFileDialog *dialog = shownDialog();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    // Without this option the platform could show its own dialog, which has no child widgets for
    // these tests to find and type into.
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog->nameFilters(), QStringList{runner::kSgfNameFilter});
    const auto *name = dialog->findChild<QLineEdit *>("fileNameEdit");
    ASSERT_TRUE(name);
    EXPECT_EQ(name->text(), "对局.sgf");
    // The task must stay open while the dialog is up; only closing the dialog may answer it.
    EXPECT_FALSE(choice.done());
    dialog->reject();
    EXPECT_EQ(finished(choice), std::nullopt);
}

TEST_F(QtDialogBackendTest, ConfirmedSaveNameEndsWithSgf)
{
    // None of these files is ever created, so QFileDialog has no overwrite question that would
    // hold up the confirmation.
    const std::pair<QString, QString> cases[] = {{"棋谱", "棋谱.sgf"}, {"b.SGF", "b.SGF"}, {"c.v2", "c.v2.sgf"}};
    for (const auto &[typed, saved] : cases) {
        const Started<std::optional<QString>> choice(backend.chooseSaveFile("对局.sgf", QString()));
        QFileDialog *dialog = shownDialog();
        ASSERT_TRUE(dialog);
        typeAndConfirm(dialog, dir.path(), typed);
        EXPECT_EQ(finished(choice), dir.filePath(saved));
    }
}

TEST_F(QtDialogBackendTest, OpenDialogAnswersTheChosenFileOrNothing)
{
    const QString game = dir.filePath("game.sgf");
    QFile file(game);
    // The file has to exist before it is chosen: a dialog in ExistingFile mode does not accept a
    // name it cannot find.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("(;GM[1])");
    file.close();

    const Started<std::optional<QString>> chosen(backend.chooseOpenFile(QString()));
    QFileDialog *dialog = shownDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(dialog->nameFilters(), QStringList{runner::kSgfNameFilter});
    typeAndConfirm(dialog, dir.path(), "game.sgf");
    EXPECT_EQ(finished(chosen), game);

    const Started<std::optional<QString>> cancelled(backend.chooseOpenFile(QString()));
    dialog = shownDialog();
    ASSERT_TRUE(dialog);
    dialog->reject();
    EXPECT_EQ(finished(cancelled), std::nullopt);
}

// The dialog opens where the library says (the folder last used), else in the documents, and
// writes its dates as the interface does, whatever language the system runs in.
TEST_F(QtDialogBackendTest, OpensInTheFolderGivenElseTheDocumentsWithDatesInTheInterfacesLanguage)
{
    testsupport::TempHome home;
    const QString documents = home.home() + "/Documents";
    // The fallback folder is made inside the temporary home, so the result does not depend on the
    // real user's documents.
    ASSERT_TRUE(QDir().mkpath(documents));
    const QString game = dir.filePath("game.sgf");
    QFile file(game);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("(;GM[1])");
    file.close();

    // "gone" is never created, so it stands for a remembered folder that has since been deleted
    // and must lead to the documents, just as an empty path does.
    const struct {
        const char *what;
        QString given;
        QString opened;
    } cases[] = {
        {"the folder given", dir.path(), dir.path()},
        {"none", QString(), documents},
        {"a folder gone since", dir.filePath("gone"), documents},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Started<std::optional<QString>> choice(backend.chooseOpenFile(c.given));
        QFileDialog *dialog = shownDialog();
        ASSERT_TRUE(dialog);
        // Canonical paths resolve symbolic links, so a temporary folder reached through a link
        // still compares equal.
        EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(c.opened).canonicalPath());
        dialog->reject();
        EXPECT_EQ(finished(choice), std::nullopt);
    }

    // The default locale is shared by the whole process, so the present one is kept and put back
    // at the end for later tests.
    const QLocale system = QLocale();
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));  // as the library sets it
    const Started<std::optional<QString>> choice(backend.chooseOpenFile(dir.path()));
    QFileDialog *dialog = shownDialog();
    ASSERT_TRUE(dialog);
    auto *view = dialog->findChild<QTreeView *>("treeView");
    ASSERT_TRUE(view);
    QString shown;
    // The dialog's file model fills in the background, so the row may not be there at first and
    // the search is repeated until it is. Column 0 holds the name, column 3 the modification date.
    testsupport::waitFor([&] {
        for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
            if (view->model()->index(row, 0, view->rootIndex()).data().toString() == "game.sgf")
                shown = view->model()->index(row, 3, view->rootIndex()).data().toString();
        return !shown.isEmpty();
    });
    // QLocale() is now the Chinese default set above, so a dialog that formatted its dates in the
    // system's locale would differ here.
    EXPECT_EQ(shown, QLocale().toString(QFileInfo(game).lastModified(), QLocale::ShortFormat));
    dialog->reject();
    EXPECT_EQ(finished(choice), std::nullopt);
    QLocale::setDefault(system);
}

TEST_F(QtDialogBackendTest, ADialogGoneWithItsWindowAnswersNothing)
{
    // On the heap so that it can be destroyed while its back end and the pending choice are still
    // alive.
    auto *other = new QWidget;
    runner::QtDialogBackend otherBackend(other);
    other->show();
    const Started<std::optional<QString>> choice(otherBackend.chooseOpenFile(QString()));
    // The dialog must be open before the window goes; deleting the window then takes the dialog
    // with it as its child, without an accept or reject from the user.
    testsupport::settle();
    delete other;
    EXPECT_EQ(finished(choice), std::nullopt);
}

}  // namespace
