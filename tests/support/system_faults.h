// Failures of the operating system that tests need and must not borrow from
// the host: a full device of the test's own, and system calls made to fail by
// a filter of the process's own calls.
#ifndef TESTS_SUPPORT_SYSTEM_FAULTS_H
#define TESTS_SUPPORT_SYSTEM_FAULTS_H

#include <functional>
#include <string>

namespace system_faults {

// Makes at `path` a character device that refuses every write with ENOSPC, as
// the host's full device does; false, with nothing left at `path`, where
// device nodes cannot be made or used here (no CAP_MKNOD, a nodev mount).
bool make_full_device(const std::string &path);

// Makes system call `nr` fail with `error` in the calling process and in the
// programs it runs, for good: call it in a child. With `first_fd`, only calls
// whose first argument, a descriptor, is that one or above fail, so standard
// output and error stay usable. False where calls cannot be filtered here.
bool fail_call(long nr, int error, unsigned first_fd = 0);

// Runs `body` in a child process and gives its exit status (the value body
// returned), or -1 when the child did not exit.
int in_child(const std::function<int()> &body);

}  // namespace system_faults

#endif
