// The headless runner of the real application: parses the command line, reads the settings (and
// the overlay over them) and runs one match (run.h), writing its events one JSON object a line.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <streambuf>

#include "content/app_start.h"
#include "event_log.h"
#include "game/tuning/printable.h"
#include "options.h"
#include "platform/base/file_kind.h"
#include "run.h"

#ifndef ARENA_DEFAULT_SETTINGS
#define ARENA_DEFAULT_SETTINGS "assets/settings.json"
#endif

namespace {

using namespace GameAssets::Scripts;
using GameSettingsNamespace::Printable;

// Returns the status it was given, so that a caller can report and leave in one statement.
int Fail(int status, const std::string& message) {
    std::fprintf(stderr, "arena sim: %s\n", message.c_str());
    return status;
}

// Writes to a file descriptor it owns; a failed write leaves errno set and fails the stream.
class FileBuffer : public std::streambuf {
public:
    explicit FileBuffer(int fd) : fd_(fd) { setp(buffer_, buffer_ + sizeof buffer_); }
    ~FileBuffer() override {
        sync();
        ::close(fd_);
    }
    FileBuffer(const FileBuffer&) = delete;
    FileBuffer& operator=(const FileBuffer&) = delete;

protected:
    int overflow(int c) override {
        if (sync() != 0) {
            return traits_type::eof();
        }
        if (c != traits_type::eof()) {
            *pptr() = static_cast<char>(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override {
        const char* p = pbase();
        while (p < pptr()) {
            const ssize_t n = ::write(fd_, p, static_cast<size_t>(pptr() - p));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                setp(buffer_, buffer_ + sizeof buffer_);
                return -1;
            }
            p += n;
        }
        setp(buffer_, buffer_ + sizeof buffer_);
        return 0;
    }

private:
    int fd_;
    char buffer_[1 << 14];
};

// Opens the events file: a regular file (emptied) or a new one. Anything else is refused
// before anything is written, and opening never waits (a named pipe without a reader).
int OpenEvents(const std::string& path, std::string& problem) {
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0) {
        struct stat info {};
        if (errno == ENXIO && ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
            problem =
                std::string("it is ") + arena::FileKind(info.st_mode) + ", not a regular file";
        } else {
            problem = std::strerror(errno);
        }
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        problem = std::strerror(errno);
    } else if (!S_ISREG(info.st_mode)) {
        problem = std::string("it is ") + arena::FileKind(info.st_mode) + ", not a regular file";
    } else if (::ftruncate(fd, 0) != 0 || ::fcntl(fd, F_SETFL, 0) != 0) {
        problem = std::strerror(errno);
    } else {
        return fd;
    }
    ::close(fd);
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace arena::sim;
    // A reader that goes away (`arena sim | head`) or a file past its size limit is a write
    // that fails, reported with status 3, not a signal that ends the process unheard.
    std::signal(SIGPIPE, SIG_IGN);
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    ParsedOptions parsed = ParseOptions(argc, argv, ARENA_DEFAULT_SETTINGS);
    if (!parsed.error.empty()) {
        return Fail(kBadInput, parsed.error + " (see --help)");
    }
    const Options& options = parsed.options;
    if (options.help) {
        std::fputs(Usage().c_str(), stdout);
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
            return Fail(kWriteFailed, "cannot write the help text to standard output");
        }
        return kDone;
    }
    const arena::content::AppSettings load = arena::content::LoadAppSettings(
        {.path = options.settingsPath, .overlayPath = options.overlayPath});
    if (!load.Ok()) {
        std::fprintf(stderr, "%s\n", load.error.c_str());
        return kBadInput;
    }
    std::unique_ptr<FileBuffer> buffer;
    std::unique_ptr<std::ostream> file;
    if (!options.eventsPath.empty()) {
        std::string problem;
        const int fd = OpenEvents(options.eventsPath, problem);
        if (fd < 0) {
            return Fail(kBadInput, "--events: cannot write '" + Printable(options.eventsPath) +
                                       "': " + problem);
        }
        buffer = std::make_unique<FileBuffer>(fd);
        file = std::make_unique<std::ostream>(buffer.get());
    }
    std::ostream& out = options.eventsPath.empty() ? std::cout : *file;
    EventLog log(out);
    std::string message;
    int status = RunMatch(options, load.settings, log, message);
    if (status == kWriteFailed) {
        const std::string where = options.eventsPath.empty()
                                      ? "standard output"
                                      : "'" + Printable(options.eventsPath) + "'";
        return Fail(status, message + " (writing to " + where + ")");
    }
    if (!message.empty()) {
        return Fail(status, message);
    }
    return status;
}
