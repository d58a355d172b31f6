#include "smalldisk.h"

#include <QByteArray>
#include <QFile>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const int NoMountExit = 125;

bool WriteProcFile(const char *path, const QByteArray &text)
{
    const int file = open(path, O_WRONLY | O_CLOEXEC);
    if (file < 0)
        return false;
    const bool written = write(file, text.constData(), size_t(text.size())) == text.size();
    close(file);
    return written;
}

// A mount namespace of this process's own: directly as root, otherwise in a
// user namespace where this user counts as root.
bool OwnMountNamespace()
{
    if (geteuid() == 0 && unshare(CLONE_NEWNS) == 0)
        return true;
    const QByteArray uid = QByteArray::number(geteuid());
    const QByteArray gid = QByteArray::number(getegid());
    return unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0
        && WriteProcFile("/proc/self/setgroups", "deny")
        && WriteProcFile("/proc/self/uid_map", "0 " + uid + " 1")
        && WriteProcFile("/proc/self/gid_map", "0 " + gid + " 1");
}

} // namespace

namespace SmallDisk {

int Run(const QString &folder, qint64 bytes, const std::function<int()> &body)
{
    const QByteArray mountPoint = QFile::encodeName(folder);
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
    const pid_t child = fork();
    if (child < 0)
        return Unavailable;
    if (child == 0) {
        // Private first, so that the mount is never seen outside the child.
        if (!OwnMountNamespace() || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || mount("tmpfs", mountPoint.constData(), "tmpfs", 0, options.constData()) != 0)
            _exit(NoMountExit);
        _exit(body());
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    return WEXITSTATUS(status) == NoMountExit ? Unavailable : WEXITSTATUS(status);
}

} // namespace SmallDisk
