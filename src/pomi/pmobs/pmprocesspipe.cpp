/*
 * Runs a program through popen and moves bytes over its pipe in the one direction chosen at
 * creation; a call for the other direction returns 0. Writing flushes at once and blocks SIGPIPE
 * around the stdio calls, so a vanished reader shows up as a short count.
 */
#include "pmprocesspipe.h"

#include <cerrno>
#include <csignal>
#include <ctime>

#include <pthread.h>
#include <sys/wait.h>

pm_process_pipe *pm_process_pipe_create(const char *command, const char *mode)
{
    if (!command || !mode)
        return nullptr;
    FILE *file = popen(command, mode);
    if (!file)
        return nullptr;
    auto *pp = new pm_process_pipe;
    pp->file = file;
    pp->read_pipe = *mode == 'r';
    return pp;
}

int pm_process_pipe_destroy(pm_process_pipe *pp)
{
    if (!pp)
        return 0;
    int ret = 0;
    if (pp->file) {
        const int status = pclose(pp->file);
        // The exit status is read as a signed byte, so a program that exits with 255 is reported
        // as -1.
        if (status != -1 && WIFEXITED(status))
            ret = static_cast<signed char>(WEXITSTATUS(status));
    }
    delete pp;
    return ret;
}

size_t pm_process_pipe_read(pm_process_pipe *pp, uint8_t *buffer, size_t length)
{
    if (!pp || !pp->read_pipe || !pp->file || !buffer)
        return 0;
    return fread(buffer, 1, length, pp->file);
}

size_t pm_process_pipe_write(pm_process_pipe *pp, const uint8_t *data, size_t length)
{
    if (!pp || pp->read_pipe || !pp->file || !data)
        return 0;
    // A reader that has gone away raises SIGPIPE: keep it pending on this thread
    // and take it back, so only the short count reports it.
    sigset_t pipeSet, oldSet;
    sigemptyset(&pipeSet);
    sigaddset(&pipeSet, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    // A SIGPIPE that was already pending is not from this write, so it is noted here and left
    // pending below.
    const bool wasPending = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipeSet, &oldSet);

    size_t written = fwrite(data, 1, length, pp->file);
    // After a failed flush nobody knows how much of the buffer got out, so nothing counts as
    // written.
    if (fflush(pp->file) != 0)
        written = 0;
    const bool broken = written < length || ferror(pp->file);
    if (broken)
        clearerr(pp->file);

    if (!wasPending) {
        sigpending(&pending);
        if (sigismember(&pending, SIGPIPE) == 1) {
            const timespec zero{0, 0};
            // The zero timeout takes the pending signal without waiting. It must be consumed
            // before the old mask returns, or it would be delivered then.
            while (sigtimedwait(&pipeSet, nullptr, &zero) == -1 && errno == EINTR) {
            }
        }
    }
    pthread_sigmask(SIG_SETMASK, &oldSet, nullptr);
    return broken ? (written < length ? written : 0) : written;
}
