#pragma once
// A disk that is nearly full, without root and without a small file system: a forked child lowers its own
// file-size limit (RLIMIT_FSIZE, with SIGXFSZ ignored so that a write past the limit fails with EFBIG
// instead of killing it) and runs the work; the parent gets the work's report through a pipe, which the
// limit does not touch, and sees whatever files the child left. The child ends without running any
// destructor, so the parent's folders and objects stay its own.

#include <QByteArray>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <functional>

namespace vc::test {

// work's report, or "child failed" when the child did not end normally.
inline QByteArray runWithFileSizeLimit(rlim_t limitBytes, const std::function<QByteArray()> &work)
{
    int channel[2];
    if (pipe(channel) != 0)
        return "no pipe";
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit small{limitBytes, limitBytes};
        setrlimit(RLIMIT_FSIZE, &small);
        const QByteArray report = work();
        qsizetype done = 0;
        while (done < report.size()) {
            const ssize_t n = ::write(channel[1], report.constData() + done, size_t(report.size() - done));
            if (n <= 0)
                break;
            done += n;
        }
        _exit(0);
    }
    close(channel[1]);
    QByteArray report;
    char buffer[4096];
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, n);
    close(channel[0]);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "child failed";
    return report;
}

} // namespace vc::test
