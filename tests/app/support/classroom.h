#pragma once
// What the real-program tests of a class's shared folder share: the class
// folder (root's, or the program owner's, setgid, sticky, 3770), two
// students of its group and one session of a student, the whole program in
// a child process as that student's account under a given umask.
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/clock.h"
#include "platform/base/message_box.h"
#include "platform/registry/app_profile.h"
#include "tests/support/accounts.h"
#include "tests/support/program_driver.h"

namespace kestrova::test {

namespace fs = std::filesystem;

inline constexpr UINT kNewStudentQuestion = 4793;
inline constexpr UINT kCannotWrite = 4803;

// Every file and folder below `top` given to the account.
inline void give(const fs::path& top, uid_t uid) {
    ASSERT_EQ(::lchown(top.c_str(), uid, static_cast<gid_t>(uid)), 0) << top;
    for (const auto& e : fs::recursive_directory_iterator(top))
        ASSERT_EQ(::lchown(e.path().c_str(), uid, static_cast<gid_t>(uid)), 0) << e.path();
}

// A folder for a class: root's unless told, in the group, 3770.
inline fs::path make_class_folder(const fs::path& path, gid_t group, uid_t owner = 0) {
    fs::create_directories(path);
    EXPECT_EQ(::chown(path.c_str(), owner, group), 0);
    EXPECT_EQ(::chmod(path.c_str(), 03770), 0);  // after chown, which clears setgid
    return path;
}

// What is below the folder that is not the account's ("" when nothing).
inline std::string not_owned_by(const fs::path& folder, uid_t uid) {
    std::string out;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        struct stat st {};
        if (::lstat(e.path().c_str(), &st) != 0 || st.st_uid != uid) out += e.path().string() + " ";
    }
    return out;
}

inline bool anonymous(const ProgramRun& run) {
    return fs::exists(run.writable() / "Tracking" / "Default" / "course.fup");
}

// The anonymous record's folder made afresh, private as the program makes
// it for an account with a group of its own (the test's accounts have no
// entry in the account database, so a folder the program made under umask
// 002 would be refused for them as open to the group).
inline void fresh_anonymous_folder(const ProgramRun& run) {
    fs::remove_all(run.writable() / "Tracking");
    fs::create_directories(run.writable() / "Tracking" / "Default");
    fs::permissions(run.writable() / "Tracking", fs::perms::owner_all);
    fs::permissions(run.writable() / "Tracking" / "Default", fs::perms::owner_all);
}

// The program clock at each box of this process's run, in order.
inline std::vector<uint64_t>& box_clock() {
    static std::vector<uint64_t> at;
    return at;
}

// One student's session: the program (the whole of it, in a child process
// of the test, as the student's account with the class's group and the
// umask given) until the name is accepted, then closed. Every box is
// answered with its default button (OK). `before` runs in that child first.
struct Session {
    int exit_code = -1;  // the program's; -1 when the child did not get that far
    std::string top;     // the screen on top once the name was accepted
    std::vector<std::pair<UINT, std::string>> boxes;
    // The program clock when the name was typed, once it was accepted (the
    // dialog ended, or the program did), and at each box.
    uint64_t named_ms = 0, accepted_ms = 0;
    std::vector<uint64_t> box_ms;
    std::vector<UINT> ids() const {
        std::vector<UINT> out;
        for (const auto& b : boxes) out.push_back(b.first);
        return out;
    }
};

// What a session does besides: in the child, before the program starts
// and once it asks for the name; in the test's process, while the child
// runs (given the child's process id).
struct SessionSteps {
    std::function<void()> before;
    std::function<void()> asked;
    std::function<void(pid_t)> meanwhile;
};

inline Session run_session(ProgramRun& run, uid_t uid, gid_t group, mode_t mask, const std::string& name,
                           const SessionSteps& steps) {
    Session session;
    fresh_anonymous_folder(run);
    give(run.home(), uid);
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return session;
    const pid_t pid = ::fork();
    if (pid < 0) return session;
    if (pid == 0) {
        ::close(pipe_fds[0]);
        const gid_t gid = static_cast<gid_t>(uid);
        if (::setgroups(1, &group) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(1);
        ::umask(mask);
        if (steps.before) steps.before();
        std::string out;
        if (run.start()) {
            if (steps.asked) steps.asked();
            const uint64_t named = clock::monotonic_ms();
            const bool entered = run.enter_name(name);
            const uint64_t accepted = clock::monotonic_ms();
            // A program that ended meanwhile (closed) is reported too.
            if (entered || run.ended()) {
                const std::string top = run.ended() ? std::string() : run.top_screen();
                const int code = run.ended() ? run.wait_end() : run.close();
                out = "exit " + std::to_string(code) + "\ntop " + top + "\nnamed " + std::to_string(named) +
                      "\naccepted " + std::to_string(accepted) + "\n";
                const std::vector<MessageBoxRequest> boxes = run.boxes();
                for (size_t i = 0; i < boxes.size(); ++i)
                    out += "box " + std::to_string(boxes[i].text_id) + " " +
                           std::to_string(i < box_clock().size() ? box_clock()[i] : 0) + " " + boxes[i].text + "\n";
            }
        }
        for (size_t done = 0; done < out.size();) {
            const ssize_t n = ::write(pipe_fds[1], out.data() + done, out.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        ::_exit(0);
    }
    if (steps.meanwhile) steps.meanwhile(pid);
    ::close(pipe_fds[1]);
    std::string got;
    char buf[4096];
    for (ssize_t n; (n = ::read(pipe_fds[0], buf, sizeof buf)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        got.append(buf, static_cast<size_t>(n));
    }
    ::close(pipe_fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    size_t at = 0;
    while (at < got.size()) {
        const size_t end = got.find('\n', at);
        const std::string line = got.substr(at, end - at);
        at = end == std::string::npos ? got.size() : end + 1;
        if (line.rfind("exit ", 0) == 0) session.exit_code = std::stoi(line.substr(5));
        else if (line.rfind("top ", 0) == 0) session.top = line.substr(4);
        else if (line.rfind("named ", 0) == 0) session.named_ms = std::stoull(line.substr(6));
        else if (line.rfind("accepted ", 0) == 0) session.accepted_ms = std::stoull(line.substr(9));
        else if (line.rfind("box ", 0) == 0) {
            std::istringstream fields(line.substr(4));
            UINT id = 0;
            uint64_t at = 0;
            fields >> id >> at;
            std::string text;
            std::getline(fields, text);
            if (!text.empty() && text[0] == ' ') text.erase(0, 1);
            session.boxes.emplace_back(id, text);
            session.box_ms.push_back(at);
        }
    }
    return session;
}

inline Session run_session(ProgramRun& run, uid_t uid, gid_t group, mode_t mask, const std::string& name,
                           const std::function<void()>& before = {}) {
    return run_session(run, uid, group, mask, name, SessionSteps{before, {}, {}});
}

inline std::string describe(const Session& s) {
    std::string out = "exit " + std::to_string(s.exit_code) + ", top " + s.top + ", boxes:";
    for (const auto& b : s.boxes) out += " [" + std::to_string(b.first) + b.second + "]";
    return out;
}

// The run's program folder and courses, the class's folder named in the
// settings; the folders above readable by the students.
struct Classroom {
    ProgramRun run;
    gid_t group = static_cast<gid_t>(unused_uid(3));
    uid_t ann = unused_uid(1), bob = unused_uid(2);
    fs::path folder;

    explicit Classroom(const std::string& name) : run(options()) {
        EXPECT_EQ(::chmod(run.root().c_str(), 0755), 0);
        use(name);
    }
    // A fresh class folder of that name is the one the settings name.
    void use(const std::string& name, uid_t owner = 0) {
        folder = make_class_folder(run.root() / name, group, owner);
        ProgramRun::write_setting("PRO", "TrackingPath", folder.string());
    }
    static ProgramOptions options() {
        ProgramOptions o;
        o.one_course = true;
        o.answer = [](const MessageBoxRequest& box) {
            box_clock().push_back(clock::monotonic_ms());
            return default_message_box_answer(box.type);
        };
        return o;
    }
};

// Both umasks a student's session may run under: `body` under 002 in the
// room's first class folder, then under 022 in a fresh one; a fatal failure
// ends it, as it ends the test.
template <class Body>
void UnderBothUmasks(Classroom& room, Body body) {
    for (mode_t mask : {mode_t{002}, mode_t{022}}) {
        SCOPED_TRACE(mask == 002 ? "umask 002" : "umask 022");
        if (mask == 022) room.use("class-022");
        body(mask);
        if (::testing::Test::HasFatalFailure()) return;
    }
}

}  // namespace kestrova::test
