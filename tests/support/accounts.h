#pragma once
// Two accounts on one machine, for tests of what one account can do to
// another's files. Only root can act as other accounts: elsewhere the tests
// that need them skip.
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace kestrova::test {

// Whether this process can run code as other accounts (it runs as root).
bool can_switch_accounts();
// The message a test prints when it skips for want of root.
inline const char* kNeedsRoot = "needs root to act as two accounts (CI runs the tests as root)";

// Two user ids that no account of this machine uses (and their own group ids).
uid_t unused_uid(int which);

// A file's mode and bytes (of the file itself, not of a link's target), to
// compare before and after: "" when it does not exist.
std::string file_facts(const std::string& path);

// Runs body in a child process as uid (and gid = uid, with `groups` as its
// only supplementary groups) and returns what body returned; -1 when the
// child could not switch or died.
int run_as(uid_t uid, const std::function<int()>& body, const std::vector<gid_t>& groups = {});

// A child process that runs `hold` as uid (gid = uid, with `groups`) and
// then keeps whatever it opened until release(): a lock another account
// holds while the test tries its own way.
class HeldAs {
public:
    HeldAs(uid_t uid, const std::function<int()>& hold, const std::vector<gid_t>& groups = {});
    ~HeldAs();
    HeldAs(const HeldAs&) = delete;
    HeldAs& operator=(const HeldAs&) = delete;

    // What `hold` returned (0 to 254); -1 when the child could not switch or died.
    int answer() const { return answer_; }
    // Lets the child end; true when it ended well.
    bool release();

private:
    pid_t pid_ = -1;
    int answer_ = -1;
    int release_ = -1;  // the write end the child waits on
};

}  // namespace kestrova::test
