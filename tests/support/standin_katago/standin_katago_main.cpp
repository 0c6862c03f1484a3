// A stand-in for the KataGo engine program, built as a file named "katago", for the tests and
// for running the application where KataGo is not installed. It takes KataGo's command line
//     katago gtp -model M [-human-model H] -config C
// reads the configuration (a key given twice is an error), writes a start-up banner on standard
// error and speaks the GTP dialect the application uses, with the core's rules and values from
// light random playouts, deterministic for a seed and a position.
//
// Failure modes, switched by environment variables that the application's child processes
// inherit (a COMMAND is a prefix of command lines, a LIST is comma-separated COMMANDs):
//   QUORVEL_FAKE_KATAGO_EXIT_AT_START=N        exit with code N before the banner
//   QUORVEL_FAKE_KATAGO_CORRUPT_MODEL=1        abort after the banner as KataGo does on a network
//                                              it cannot read (an uncaught exception's "what():"
//                                              line naming the file and zlib's reason)
//   QUORVEL_FAKE_KATAGO_CRASH_AFTER=N          exit (crash code) on receiving command N + 1
//   QUORVEL_FAKE_KATAGO_CRASH_ON=LIST          exit (crash code) on receiving a matching command
//   QUORVEL_FAKE_KATAGO_CRASH_FIRST_LAUNCH_MARKER=PATH
//                                              crash only while PATH does not exist, creating it
//                                              as it crashes (with no other crash switch: on the
//                                              first command; with CRASH_AFTER_INFO: at that line)
//   QUORVEL_FAKE_KATAGO_CRASH_AFTER_INFO=N     exit (crash code) in place of "info" line N + 1
//   QUORVEL_FAKE_KATAGO_CRASH_CODE=N           the crash's exit code (default 3)
//   QUORVEL_FAKE_KATAGO_CRASH_REASON=TEXT      write TEXT as a line on standard error before any
//                                              crash (as a GPU backend out of memory does)
//   QUORVEL_FAKE_KATAGO_EXIT_AFTER_NAME=1      crash right after answering "name" (as KataGo
//                                              dying while it loads its second network)
//   QUORVEL_FAKE_KATAGO_ENDLESS_ON=LIST        answer a matching command with output that never
//                                              ends: short ordinary lines, or with
//   QUORVEL_FAKE_KATAGO_ENDLESS_FORM=line      one line without end
//   QUORVEL_FAKE_KATAGO_HANG_ON=LIST           stop answering at a matching command
//   QUORVEL_FAKE_KATAGO_IGNORE_TERM=1          ignore SIGTERM (only SIGKILL ends it)
//   QUORVEL_FAKE_KATAGO_DELAY_MS=N             wait N ms before every reply
//   QUORVEL_FAKE_KATAGO_ERROR_ON=LIST          answer a matching command with "? stand-in failure"
//   QUORVEL_FAKE_KATAGO_GARBLE_ON=LIST         answer a matching command with an unreadable reply
//   QUORVEL_FAKE_KATAGO_GENMOVE=TEXT           answer every genmove with TEXT (e.g. PASS, resign)
//   QUORVEL_FAKE_KATAGO_SILENT_ANALYSIS=1      kata-analyze prints "=" and then nothing
//   QUORVEL_FAKE_KATAGO_ANALYSIS_LINES=N       kata-analyze ends its output after N lines
//   QUORVEL_FAKE_KATAGO_NO_BANNER=1            write nothing on standard error at start
//   QUORVEL_FAKE_KATAGO_FLOOD_ERRORS=1         write short lines on standard error without end (a
//                                              driver's warning in a loop) while every command is
//                                              still answered
//   QUORVEL_FAKE_KATAGO_STOP_ON=LIST           stop itself (SIGSTOP, as a stuck GPU driver leaves a
//                                              process) at a matching command, before answering
//   QUORVEL_FAKE_KATAGO_KILL_ON=LIST           kill itself with SIGKILL (as the system's
//                                              out-of-memory killer does) at a matching command,
//                                              after its log lines for it
//   QUORVEL_FAKE_KATAGO_LEAN=VERTEX            the ownership of kata-analyze gives Black the empty
//                                              points within three lines of VERTEX, as a search of
//                                              one corner of a symmetric position leans
//   QUORVEL_FAKE_KATAGO_LOG=PATH               append every command line received to PATH
//   QUORVEL_FAKE_KATAGO_SEED=N                 the seed of the playouts (default 1)
//   QUORVEL_FAKE_KATAGO_ONLY=play|analysis     the switches of the session (not those of the
//                                              start) act only in that process
//   QUORVEL_FAKE_KATAGO_REFUSE_PROFILE=1       refuse every humanSLProfile as KataGo does for a
//                                              network that is not a human-imitation one: the
//                                              error reply ends with three line breaks, and
//                                              kata-get-models says no network uses the profile
//   QUORVEL_FAKE_KATAGO_NO_MODELS_COMMAND=1    answer kata-get-models as an older KataGo does:
//                                              "? unknown command"
//   QUORVEL_FAKE_KATAGO_VISITS_PER_LINE=N      kata-analyze adds N visits a line (default: two per
//                                              candidate searched); like KataGo it searches on
//                                              past maxVisits until the next command
//
// Like KataGo, kata-analyze on a symmetric position searches one move of each symmetric set and
// lists its images after it, marked "isSymmetryOf" the move searched; maxmoves counts them.

#include "gtp_session.h"
#include "standin_config.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

struct Arguments {
    std::string model;
    std::string humanModel;
    std::string config;
};

[[noreturn]] void die(const std::string &message)
{
    std::cerr << message << std::endl;
    std::exit(1);
}

bool exists(const std::string &path)
{
    return access(path.c_str(), R_OK) == 0;
}

Arguments parseArguments(int argc, char **argv)
{
    if (argc < 2 || std::string(argv[1]) != "gtp")
        die("Usage: katago gtp -model MODEL [-human-model MODEL] -config CONFIG");
    Arguments arguments;
    for (int i = 2; i < argc; ++i) {
        const std::string flag = argv[i];
        if (i + 1 >= argc)
            die("Missing value for " + flag);
        const std::string value = argv[++i];
        if (flag == "-model")
            arguments.model = value;
        else if (flag == "-human-model")
            arguments.humanModel = value;
        else if (flag == "-config")
            arguments.config = value;
        else
            die("Unknown argument " + flag);
    }
    if (arguments.model.empty() || arguments.config.empty())
        die("Usage: katago gtp -model MODEL [-human-model MODEL] -config CONFIG");
    for (const std::string *file : {&arguments.model, &arguments.humanModel}) {
        if (!file->empty() && !exists(*file))
            die("Could not find model file " + *file);
    }
    return arguments;
}

void banner(const Arguments &arguments, const StandinConfig &config)
{
    std::cerr << "KataGo v1.17.2 (Quorvel stand-in)\n"
              << "Using Chinese rules initially, unless GTP/GUI overrides this\n"
              << "Initializing board with boardXSize 19 boardYSize 19\n"
              << "Loaded config " << arguments.config << "\n"
              << "Loaded model " << arguments.model << "\n";
    if (!arguments.humanModel.empty())
        std::cerr << "Loaded human SL model " << arguments.humanModel << "\n";
    std::cerr << "Using OpenCL Device 0: Quorvel Stand-in CPU (Quorvel) (score 1)\n"
              << "Model name: quorvel-standin-placeholder\n"
              << "GTP ready, beginning main protocol loop" << std::endl;
    (void)config;
}

void emit(const std::string &text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

// Standard input cut into lines, with a time limit on each wait.
class LineReader {
public:
    enum class Result { line, timeout, end };

    Result next(std::string &line, int timeoutMs)
    {
        for (;;) {
            const auto at = buffer_.find('\n');
            if (at != std::string::npos) {
                line = buffer_.substr(0, at);
                buffer_.erase(0, at + 1);
                return Result::line;
            }
            if (closed_)
                return Result::end;
            pollfd fd{0, POLLIN, 0};
            const int ready = poll(&fd, 1, timeoutMs);
            if (ready == 0)
                return Result::timeout;
            if (ready < 0)
                continue;
            char chunk[65536];
            const ssize_t count = read(0, chunk, sizeof chunk);
            if (count <= 0)
                closed_ = true;
            else
                buffer_.append(chunk, std::size_t(count));
        }
    }

private:
    std::string buffer_;
    bool closed_ = false;
};

}  // namespace

int main(int argc, char **argv)
{
    if (const char *code = std::getenv("QUORVEL_FAKE_KATAGO_EXIT_AT_START"))
        return std::atoi(code);
    if (std::getenv("QUORVEL_FAKE_KATAGO_IGNORE_TERM"))
        std::signal(SIGTERM, SIG_IGN);

    const Arguments arguments = parseArguments(argc, argv);
    StandinConfig config;
    try {
        config = readStandinConfig(arguments.config);
    } catch (const std::exception &error) {
        // As KataGo on Linux, where an exception nobody catches ends the program.
        std::cerr << "terminate called after throwing an instance of 'ConfigParsingError'\n"
                  << "  what():  " << error.what() << std::endl;
        std::abort();
    }
    if (!std::getenv("QUORVEL_FAKE_KATAGO_NO_BANNER"))
        banner(arguments, config);
    if (std::getenv("QUORVEL_FAKE_KATAGO_CORRUPT_MODEL")) {
        std::cerr << "terminate called after throwing an instance of 'StringError'\n"
                  << "  what():  Error loading or parsing model file " << arguments.model << ": Z_DATA_ERROR"
                  << std::endl;
        std::abort();
    }

    const char *seedText = std::getenv("QUORVEL_FAKE_KATAGO_SEED");
    const std::uint64_t seed = seedText ? std::strtoull(seedText, nullptr, 10) : 1;
    // The faults may be meant for one of the two processes only (the play process has a
    // human-imitation network).
    Faults faults = Faults::fromEnvironment();
    if (const char *only = std::getenv("QUORVEL_FAKE_KATAGO_ONLY")) {
        const std::string role = arguments.humanModel.empty() ? "analysis" : "play";
        if (role != only)
            faults = Faults{};
    }
    if (faults.floodErrors) {
        // Endless short lines on standard error, beside the conversation on standard output.
        std::thread([] {
            std::string chunk;
            for (int i = 0; chunk.size() < 65536; ++i)
                chunk += "WARNING: stand-in driver message " + std::to_string(i) + ", repeated without end\n";
            for (;;) {
                if (write(2, chunk.data(), chunk.size()) < 0)
                    return;
            }
        }).detach();
    }
    GtpSession session(config, std::move(faults), seed, emit);
    session.setModels(arguments.model, arguments.humanModel);
    LineReader reader;
    std::string line;
    std::optional<AnalysisStream> stream;

    while (!session.quitRequested()) {
        const int timeout = stream ? stream->intervalMs : -1;
        const auto result = reader.next(line, timeout);
        if (result == LineReader::Result::end)
            break;
        if (result == LineReader::Result::timeout) {
            if (auto info = session.nextInfoLine(*stream))
                emit(*info + "\n");
            continue;
        }
        if (stream) {
            // Any command ends the analysis output with one empty line.
            if (!stream->ended)
                emit("\n");
            stream.reset();
        }
        stream = session.handle(line);
    }
    return 0;
}
