#ifndef SMALLDISK_H
#define SMALLDISK_H

#include <QString>

#include <functional>

// Runs `body` in a child process in which `folder` (an existing, empty
// folder) is a fresh file system of `bytes` bytes: a tmpfs in a mount
// namespace of the child's own, so that writing into it meets a full disk
// ("No space left on device") while nothing else is touched. The child ends
// with `body`'s result as its exit status; the file system goes with it.
//
// Returns that status (128 + the signal for a child killed by one);
// SmallDisk::Unavailable when this machine lets no process mount a file
// system of its own (no root, no user namespaces).
// The child has only the calling thread: `body` must not wait for other
// threads (the thread pool, D-Bus).
namespace SmallDisk {

constexpr int Unavailable = -1;

int Run(const QString &folder, qint64 bytes, const std::function<int()> &body);

} // namespace SmallDisk

#endif
