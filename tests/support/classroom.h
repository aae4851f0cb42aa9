#pragma once
// Students of one class through the real program, each as an account of
// its own (fake uids made through root; the tests skip where not root):
// one student's session runs the whole program in a child process of the
// test, as that account with the class's group and the umask given, until
// the name is accepted (and whatever the test does then), then closed.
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
#include "tests/support/accounts.h"
#include "tests/support/program_driver.h"

namespace kestrova::test {

constexpr UINT kNewStudentQuestion = 4793;
constexpr UINT kCannotWrite = 4803;

// Every file and folder below `top` given to the account.
inline void give(const std::filesystem::path& top, uid_t uid) {
    ASSERT_EQ(::lchown(top.c_str(), uid, static_cast<gid_t>(uid)), 0) << top;
    for (const auto& e : std::filesystem::recursive_directory_iterator(top))
        ASSERT_EQ(::lchown(e.path().c_str(), uid, static_cast<gid_t>(uid)), 0) << e.path();
}

// A folder for a class: root's unless told, in the group, 3770.
inline std::filesystem::path make_class_folder(const std::filesystem::path& path, gid_t group, uid_t owner = 0) {
    std::filesystem::create_directories(path);
    EXPECT_EQ(::chown(path.c_str(), owner, group), 0);
    EXPECT_EQ(::chmod(path.c_str(), 03770), 0);  // after chown, which clears setgid
    return path;
}

// What is below the folder that is not the account's ("" when nothing).
inline std::string not_owned_by(const std::filesystem::path& folder, uid_t uid) {
    std::string out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
        struct stat st {};
        if (::lstat(e.path().c_str(), &st) != 0 || st.st_uid != uid) out += e.path().string() + " ";
    }
    return out;
}

// Everything below and including `folder` that is not the account's, or
// that its group or others have any access to: "" when it is all the
// account's alone.
inline std::string open_to_others(const std::filesystem::path& folder, uid_t uid) {
    std::string out;
    auto look = [&](const std::filesystem::path& p) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0) out += p.string() + " (gone) ";
        else if (st.st_uid != uid || (st.st_mode & 077) != 0)
            out += p.string() + " (" + std::to_string(st.st_mode & 07777) + ") ";
    };
    look(folder);
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) look(e.path());
    return out;
}

inline bool anonymous(const ProgramRun& run) {
    return std::filesystem::exists(run.writable() / "Tracking" / "Default" / "course.fup");
}

// The anonymous record of an earlier session gone, so that `anonymous`
// tells of this session alone.
inline void forget_anonymous_record(const ProgramRun& run) {
    std::filesystem::remove_all(run.writable() / "Tracking" / "Default");
}

// A session's end as the child saw it. Every box is answered with its
// default button (OK).
struct Session {
    int exit_code = -1;  // the program's; -1 when the child did not get that far
    std::string top;     // the screen on top once the name was accepted
    std::string failed;  // what the session's own steps found wrong ("" when nothing)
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

// The program clock at each box of this process's run, in order (the
// classroom's runs note it).
inline std::vector<uint64_t>& box_clock() {
    static std::vector<uint64_t> at;
    return at;
}

// What a session does besides giving the name, all in its child process.
struct SessionSteps {
    // Before start-up.
    std::function<void()> before;
    // Once start-up asks for the name, before it is typed.
    std::function<void()> asked;
    // Once the name is accepted, before the close: "" when all went well,
    // else what went wrong (the session's `failed`).
    std::function<std::string(ProgramRun&)> after;
    // In the test's own process while the child runs, given its process id.
    std::function<void(pid_t)> meanwhile;
    // The account's primary group: its own (the uid's number) unless given.
    gid_t primary = static_cast<gid_t>(-1);
};

inline Session run_session(ProgramRun& run, uid_t uid, gid_t group, mode_t mask, const std::string& name,
                           const SessionSteps& steps) {
    Session session;
    forget_anonymous_record(run);
    give(run.home(), uid);
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return session;
    const pid_t pid = ::fork();
    if (pid < 0) return session;
    if (pid == 0) {
        ::close(pipe_fds[0]);
        const gid_t gid = steps.primary == static_cast<gid_t>(-1) ? static_cast<gid_t>(uid) : steps.primary;
        if (::setgroups(1, &group) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(1);
        ::umask(mask);
        if (steps.before) steps.before();
        std::string out;
        if (run.start()) {
            if (steps.asked) steps.asked();
            const uint64_t named = clock::monotonic_ms();
            const bool entered = run.enter_name(name);
            const uint64_t accepted = clock::monotonic_ms();
            // A program that ended meanwhile (closed) is told of too.
            if (entered || run.ended()) {
                const std::string top = run.ended() ? std::string() : run.top_screen();
                std::string failed = steps.after && !run.ended() ? steps.after(run) : std::string();
                for (char& c : failed)
                    if (c == '\n') c = ' ';
                const int code = run.ended() ? run.wait_end() : run.close();
                out = "exit " + std::to_string(code) + "\ntop " + top + "\nnamed " + std::to_string(named) +
                      "\naccepted " + std::to_string(accepted) + "\n";
                if (!failed.empty()) out += "failed " + failed + "\n";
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
    ::close(pipe_fds[1]);
    if (steps.meanwhile) steps.meanwhile(pid);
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
        else if (line.rfind("failed ", 0) == 0) session.failed = line.substr(7);
        else if (line.rfind("named ", 0) == 0) session.named_ms = std::stoull(line.substr(6));
        else if (line.rfind("accepted ", 0) == 0) session.accepted_ms = std::stoull(line.substr(9));
        else if (line.rfind("box ", 0) == 0) {
            std::istringstream fields(line.substr(4));
            UINT id = 0;
            uint64_t at_ms = 0;
            fields >> id >> at_ms;
            std::string text;
            std::getline(fields, text);
            if (!text.empty() && text[0] == ' ') text.erase(0, 1);
            session.boxes.emplace_back(id, text);
            session.box_ms.push_back(at_ms);
        }
    }
    return session;
}

// The name given and the session closed; `before` runs in the child first.
inline Session run_session(ProgramRun& run, uid_t uid, gid_t group, mode_t mask, const std::string& name,
                           const std::function<void()>& before = {}) {
    SessionSteps steps;
    steps.before = before;
    return run_session(run, uid, group, mask, name, steps);
}

inline std::string describe(const Session& s) {
    std::string out = "exit " + std::to_string(s.exit_code) + ", top " + s.top + ", boxes:";
    for (const auto& b : s.boxes) out += " [" + std::to_string(b.first) + b.second + "]";
    if (!s.failed.empty()) out += ", failed: " + s.failed;
    return out;
}

// The run's program folder and courses, the class's folder named in the
// settings; the folders above readable by the students. Ann, Bob and Cy are
// of the class's group; an outsider is of none.
struct Classroom {
    ProgramRun run;
    gid_t group = static_cast<gid_t>(unused_uid(3));
    uid_t ann = unused_uid(1), bob = unused_uid(2), outsider = unused_uid(4), cy = unused_uid(5);
    std::filesystem::path folder;

    explicit Classroom(const std::string& name, ProgramOptions options = one_course()) : run(std::move(options)) {
        EXPECT_EQ(::chmod(run.root().c_str(), 0755), 0);
        if (!name.empty()) use(name);
    }
    // A fresh class folder of that name is the one the settings name.
    void use(const std::string& name, uid_t owner = 0) {
        folder = make_class_folder(run.root() / name, group, owner);
        ProgramRun::write_setting("PRO", "TrackingPath", folder.string());
    }
    static ProgramOptions one_course() {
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
