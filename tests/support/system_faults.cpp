#include "system_faults.h"

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include <gtest/gtest.h>

namespace {

// AddressSanitizer checks memory by writing it to a pipe of its own and fails
// the program when such a write is refused: under it, writes are not filtered.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kWritesFilterable = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kWritesFilterable = false;
#else
constexpr bool kWritesFilterable = true;
#endif
#else
constexpr bool kWritesFilterable = true;
#endif

}  // namespace

namespace system_faults {

bool make_full_device(const std::string &path)
{
    // The node is kept only when a one-byte write to it fails with ENOSPC. A failed open, as on a
    // nodev mount, or a write that succeeds both count as not full, and the node is unlinked.
    if (mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 7)) != 0)
        return false;
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    const bool full = fd >= 0 && write(fd, "x", 1) < 0 && errno == ENOSPC;
    if (fd >= 0)
        close(fd);
    if (!full)
        unlink(path.c_str());
    return full;
}

bool fail_call(long nr, int error, unsigned first_fd)
{
    // Worked path: with nr = write and first_fd = 3, write(1, ...) fails the JGE and skips one
    // step to ALLOW, while write(5, ...) falls through to the ERRNO return. Any other call number
    // jumps three steps straight to ALLOW. The error is masked to SECCOMP_RET_DATA bits.
    sock_filter code[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(nr), 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
        BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, first_fd, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (static_cast<unsigned>(error) & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog filter = {sizeof code / sizeof code[0], code};
    // The kernel refuses a filter from an unprivileged process unless no_new_privs is set first,
    // and the && skips installing the filter when that fails.
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

int in_child(const std::function<int()> &body)
{
    // Returns -1 when fork fails, when waitpid fails or when the child is killed by a signal. Only
    // the low eight bits of body's result survive as the exit status.
    const pid_t pid = fork();
    if (pid < 0)
        return -1;
    // _exit skips atexit handlers and stdio flushing, so the child does not run the parent's
    // cleanup a second time.
    if (pid == 0)
        _exit(body());
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

int with_full_targets(const std::string &dir, const std::function<bool(const std::string &path)> &check)
{
    const std::string node = dir + "/full", fifo = dir + "/fifo";
    const bool have_node = make_full_device(node);
    // mkfifo is tried only where writes can be filtered, so under AddressSanitizer reader stays -1
    // and the FIFO pass is skipped.
    const int reader = kWritesFilterable && mkfifo(fifo.c_str(), 0600) == 0
                           ? open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC)
                           : -1;
    int tried = 0;
    // The unfiltered device node comes first, then the FIFO, whose writes only the child's filter
    // refuses.
    for (const bool filtered : {false, true}) {
        const std::string &path = filtered ? fifo : node;
        SCOPED_TRACE(path);
        if (filtered ? reader < 0 : !have_node)
            continue;
        const int status = in_child([&] {
            // Only descriptors 3 and up are filtered, so the child can still report failures on
            // standard output and error. Exit status 2 marks a host without seccomp, and that pass
            // is not counted.
            if (filtered && !fail_call(__NR_write, ENOSPC, 3))
                return 2;
            return check(path) ? 0 : 1;
        });
        if (status == 2)
            continue;  // no filter of system calls here
        EXPECT_EQ(status, 0);
        struct stat st {};
        EXPECT_TRUE(lstat(path.c_str(), &st) == 0 && (filtered ? S_ISFIFO(st.st_mode) : S_ISCHR(st.st_mode)));
        ++tried;
    }
    if (reader >= 0)
        close(reader);
    return tried;
}

}  // namespace system_faults
