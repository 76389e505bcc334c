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

// Runs `check`, in a child process, on each stand-in for a full device that can
// be made here, given its path: a full device node at dir/full, and a FIFO at
// dir/fifo (with a reader, so no writer waits) whose writes a filter of the
// child's own system calls refuses with ENOSPC (not under AddressSanitizer,
// which writes to pipes of its own). Expects `check` to return true and each
// stand-in to stay the node it was; the number of stand-ins tried comes back
// (0: none can be made here).
int with_full_targets(const std::string &dir, const std::function<bool(const std::string &path)> &check);

}  // namespace system_faults

#endif
