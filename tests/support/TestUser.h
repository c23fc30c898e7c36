#pragma once
// Acting as another user, for tests of what file modes refuse: modes do not bind root, so a test
// running as root has a child process (a fork, or a death test's child) take on an unprivileged user.

#include <grp.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <unistd.h>

namespace testsupport {

// The unprivileged user a root test acts as.
constexpr uid_t kNobody = 65534;

// A user in no passwd file, owner of "another user's" files (named by its number).
constexpr uid_t kOtherUser = 12345;

// Makes this process user and group `uid` with no supplementary groups, for good; false when it
// may not. It stays dumpable, so that the leak checker can still inspect it at exit.
inline bool becomeUser(uid_t uid)
{
    const gid_t gid = static_cast<gid_t>(uid);
    if (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 || ::setresuid(uid, uid, uid) != 0)
        return false;
    ::prctl(PR_SET_DUMPABLE, 1);
    return true;
}

}  // namespace testsupport
