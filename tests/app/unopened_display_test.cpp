// A start whose window cannot open on the display named ($DISPLAY): the
// real program, as a student starts it, ends within a bound with a word on
// standard error naming the display and why and status 1,
// its home as an earlier start left it. A server that refuses a connection
// once and takes the next gets the window; the headless backend asked for
// runs where the display is gone.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/program_driver.h"
#include "tests/support/virtual_display.h"

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;

// The abstract socket of X display `number`, where an X client on this
// machine looks first (no file there: it then looks for none).
socklen_t x_address(int number, sockaddr_un* address) {
    const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
    *address = sockaddr_un{};
    address->sun_family = AF_UNIX;
    std::memcpy(address->sun_path + 1, path.data(), path.size());
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
}

// Reads `n` bytes, giving up after a few seconds without any.
bool read_exactly(int fd, char* into, size_t n) {
    while (n > 0) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0) return false;
        const ssize_t got = ::read(fd, into, n);
        if (got <= 0) return false;
        into += got;
        n -= static_cast<size_t>(got);
    }
    return true;
}

// The client's connection setup, read whole; its byte order ('l' or 'B').
bool read_setup(int fd, char* order) {
    char head[12];
    if (!read_exactly(fd, head, sizeof head)) return false;
    *order = head[0];
    auto u16 = [&](int at) {
        const unsigned a = static_cast<unsigned char>(head[at]), b = static_cast<unsigned char>(head[at + 1]);
        return *order == 'B' ? (a << 8) | b : (b << 8) | a;
    };
    const size_t rest = ((u16(6) + 3u) & ~3u) + ((u16(8) + 3u) & ~3u);
    std::vector<char> tail(rest);
    return rest == 0 || read_exactly(fd, tail.data(), rest);
}

// An X server's refusal of a connection, with its reason.
void refuse(int fd, char order, const std::string& reason) {
    const size_t padded = (reason.size() + 3) & ~size_t{3};
    std::string reply(8 + padded, '\0');
    auto u16 = [&](int at, unsigned v) {
        reply[at] = static_cast<char>(order == 'B' ? v >> 8 : v & 0xFF);
        reply[at + 1] = static_cast<char>(order == 'B' ? v & 0xFF : v >> 8);
    };
    reply[0] = 0;  // failed
    reply[1] = static_cast<char>(reason.size());
    u16(2, 11);
    u16(4, 0);
    u16(6, static_cast<unsigned>(padded / 4));
    std::memcpy(&reply[8], reason.data(), reason.size());
    (void)::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
}

// An X display of the test's own on a number no server uses, answering as
// it is told: nothing listens (as where no server runs), the connection
// closed once its setup came, the connection taken and never answered, or
// the first connection refused and every later one passed to a real
// server.
class TestXDisplay {
public:
    enum class Answer { nobody, closes, silent, refuses_once };
    ~TestXDisplay() { stop(); }

    bool start(Answer answer, int relay_to = -1) {
        answer_ = answer;
        relay_to_ = relay_to;
        for (int n = 600; n < 1000 && fd_ < 0; ++n) {
            const std::string number = std::to_string(n);
            if (fs::exists("/tmp/.X11-unix/X" + number) || fs::exists("/tmp/.X" + number + "-lock")) continue;
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address;
            const socklen_t length = x_address(n, &address);
            if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
                ::close(fd);
                continue;
            }
            fd_ = fd;
            number_ = n;
        }
        if (fd_ < 0) return false;
        if (answer == Answer::nobody) return true;
        if (::listen(fd_, 16) != 0) return false;
        accepting_ = std::thread([this] { accept_all(); });
        return true;
    }
    void stop() {
        stop_ = true;
        if (accepting_.joinable()) accepting_.join();
        for (std::thread& t : relays_)
            if (t.joinable()) t.join();
        relays_.clear();
        for (int fd : held_) ::close(fd);
        held_.clear();
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    std::string name() const { return ":" + std::to_string(number_); }
    int refused() const { return refused_; }
    int relayed() const { return relayed_; }

private:
    void accept_all() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            char order = 'l';
            switch (answer_) {
                case Answer::closes:
                    read_setup(client, &order);
                    ::close(client);
                    break;
                case Answer::silent:
                    held_.push_back(client);
                    break;
                case Answer::refuses_once:
                    if (refused_ == 0) {
                        if (read_setup(client, &order)) refuse(client, order, "Maximum number of clients reached");
                        ++refused_;
                        ::close(client);
                    } else {
                        relays_.emplace_back([this, client] { relay(client); });
                    }
                    break;
                case Answer::nobody:
                    ::close(client);
                    break;
            }
        }
    }
    // The client's bytes to the real server and back until either ends.
    void relay(int client) {
        const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address;
        const socklen_t length = x_address(relay_to_, &address);
        if (::connect(server, reinterpret_cast<sockaddr*>(&address), length) != 0) {
            ::close(server);
            ::close(client);
            return;
        }
        ++relayed_;
        char buffer[65536];
        for (bool open = true; open && !stop_;) {
            pollfd p[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
            if (::poll(p, 2, 50) <= 0) continue;
            for (int i = 0; i < 2 && open; ++i) {
                if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                const ssize_t got = ::read(p[i].fd, buffer, sizeof buffer);
                if (got <= 0) {
                    open = false;
                    break;
                }
                for (ssize_t sent = 0; sent < got && open;) {
                    const ssize_t n = ::send(p[1 - i].fd, buffer + sent, static_cast<size_t>(got - sent), MSG_NOSIGNAL);
                    if (n <= 0) open = false;
                    sent += n;
                }
            }
        }
        ::close(server);
        ::close(client);
    }

    Answer answer_ = Answer::nobody;
    int relay_to_ = -1;
    int fd_ = -1;
    int number_ = 0;
    std::atomic<bool> stop_{false};
    std::thread accepting_;
    std::vector<std::thread> relays_;
    std::vector<int> held_;
    std::atomic<int> refused_{0};
    std::atomic<int> relayed_{0};
};

// Every file of a home with its bytes.
std::map<std::string, std::string> saved_files(const fs::path& home) {
    std::map<std::string, std::string> files;
    for (const std::string& f : ProgramRun::files_below(home)) files[f] = read_all(home / f);
    return files;
}

// The files made, lost or changed from `before` to `after`, one a line.
std::string changes(const std::map<std::string, std::string>& before, const std::map<std::string, std::string>& after) {
    std::string said;
    for (const auto& [name, bytes] : before) {
        const auto now = after.find(name);
        if (now == after.end())
            said += "lost " + name + "\n";
        else if (now->second != bytes)
            said += "changed " + name + "\n";
    }
    for (const auto& [name, bytes] : after)
        if (!before.count(name)) said += "made " + name + "\n";
    return said;
}

// The display named and what answers there.
enum class Server {
    nobody,        // a free number
    refusing,      // an Xvfb whose access control refuses us
    closing,       // takes the connection and closes it
    silent,        // takes the connection and never answers
    open,          // an Xvfb that takes us
    none_named,    // $DISPLAY unset, the window asked for by KESTROVA_BACKEND=sdl
};

struct Unopened {
    const char* name;
    Server server;
    const char* driver;  // $SDL_VIDEODRIVER, or null: unset
    const char* says;    // the reason given after the display's name
};

void PrintTo(const Unopened& u, std::ostream* os) { *os << u.name; }

const Unopened kUnopened[] = {
    {"NoServerThere", Server::nobody, nullptr, "no X server runs there"},
    // SDL, let fall back on its in-memory driver, would take it.
    {"NoServerThereAndAnInMemoryDriverBehind", Server::nobody, "x11,offscreen", "no X server runs there"},
    {"ServerRefuses", Server::refusing, nullptr, "its X server refused the connection"},
    {"ServerClosesTheConnection", Server::closing, nullptr, "its X server refused the connection"},
    {"ServerNeverAnswers", Server::silent, nullptr, "its X server did not answer within"},
    {"OffscreenAskedFor", Server::open, "offscreen", "SDL_VIDEODRIVER=offscreen draws into memory only"},
    {"DummyAskedFor", Server::open, "dummy", "SDL_VIDEODRIVER=dummy draws into memory only"},
    {"NoDisplayNamed", Server::none_named, nullptr, "no display is named"},
};

class UnopenedDisplay : public ::testing::TestWithParam<Unopened> {};

TEST_P(UnopenedDisplay, TheStartEndsSayingWhyTheHomeAsItWas) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    const Unopened& c = GetParam();
    const bool xvfb = c.server == Server::refusing || c.server == Server::open;
    if (xvfb && !VirtualDisplay::installed()) GTEST_SKIP() << "Xvfb is not installed (scripts/packages/ui.txt)";
    // A machine whose console SDL can show on needs no display named.
    if (c.server == Server::none_named && fs::exists("/dev/dri")) GTEST_SKIP() << "this machine has a console display";
    ProgramRun run;
    // An earlier start saved a student: the list, her record, the hive.
    ASSERT_EQ(run.run_real_program({"name Anna", "key 13", "screen CPravettoView", "close"}), 0);
    const auto before = saved_files(run.home());
    ASSERT_TRUE(before.count("data/Tracking/ANNA00/course.fup")) << changes({}, before);

    VirtualDisplay server;
    TestXDisplay test_display;
    std::string display;
    switch (c.server) {
        case Server::refusing: {
            // Its one cookie is one we do not hold.
            const fs::path cookies = run.root() / "server.auth";
            std::ofstream out(cookies, std::ios::binary);
            const std::string name = "MIT-MAGIC-COOKIE-1", cookie(16, '\x5A');
            out << std::string("\xFF\xFF\0\0\0\x01" "0", 7) << '\0' << static_cast<char>(name.size()) << name << '\0'
                << static_cast<char>(cookie.size()) << cookie;
            out.close();
            ASSERT_TRUE(server.start(800, 600, (run.root() / "xvfb.log").string(), {"-auth", cookies.string()}))
                << server.failure();
            display = server.name();
            break;
        }
        case Server::open:
            ASSERT_TRUE(server.start(800, 600, (run.root() / "xvfb.log").string())) << server.failure();
            display = server.name();
            break;
        case Server::nobody:
        case Server::closing:
        case Server::silent:
            ASSERT_TRUE(test_display.start(c.server == Server::nobody    ? TestXDisplay::Answer::nobody
                                           : c.server == Server::closing ? TestXDisplay::Answer::closes
                                                                         : TestXDisplay::Answer::silent))
                << "no free X display number";
            display = test_display.name();
            break;
        case Server::none_named:
            break;
    }
    std::vector<std::string> set{"KESTROVA_HOME=" + run.home().string(),
                                 "XAUTHORITY=" + (run.root() / "no-cookies").string(),
                                 sdl_leak_options(run.root().string())};
    std::vector<std::string> unset{"KESTROVA_STEPS", "KESTROVA_MIC", "WAYLAND_DISPLAY"};
    if (c.server == Server::none_named) {
        set.push_back("KESTROVA_BACKEND=sdl");
        unset.push_back("DISPLAY");
    } else {
        set.push_back("DISPLAY=" + display);
        unset.push_back("KESTROVA_BACKEND");
    }
    if (c.driver)
        set.push_back(std::string("SDL_VIDEODRIVER=") + c.driver);
    else
        unset.push_back("SDL_VIDEODRIVER");
    // As a student starts it: no script; a program that runs on unseen is
    // killed at the limit, its stacks printed.
    const ChildRun child = run_program_child(run.program() / "kestrova", set, unset, run.root() / "start.out", 90, "");
    ASSERT_FALSE(child.killed) << child.output;
    EXPECT_TRUE(WIFEXITED(child.status) && WEXITSTATUS(child.status) == 1)
        << (WIFSIGNALED(child.status) ? "killed by signal " + std::to_string(WTERMSIG(child.status))
                                      : "exit " + std::to_string(WEXITSTATUS(child.status)))
        << "\n" << child.output;
    const std::string word = display.empty() ? std::string("kestrova: no window can open: ") + c.says
                                             : "kestrova: no window can open on display " + display + ": " + c.says;
    EXPECT_NE(child.output.find(word), std::string::npos) << "no \"" << word << "\" in\n" << child.output;
    EXPECT_EQ(changes(before, saved_files(run.home())), "") << child.output;
}

INSTANTIATE_TEST_SUITE_P(Displays, UnopenedDisplay, ::testing::ValuesIn(kUnopened),
                         [](const ::testing::TestParamInfo<Unopened>& info) { return std::string(info.param.name); });

// A loaded server refusing a connection once: the start asks again and the
// window opens on the display (its connections reach the server), not in
// memory.
TEST(UnopenedDisplayRetry, AServerThatRefusesOnceShowsTheWindowOnItsNextAnswer) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    if (!VirtualDisplay::installed()) GTEST_SKIP() << "Xvfb is not installed (scripts/packages/ui.txt)";
    ProgramRun run;
    VirtualDisplay server;
    ASSERT_TRUE(server.start(800, 600, (run.root() / "xvfb.log").string())) << server.failure();
    TestXDisplay front;
    ASSERT_TRUE(front.start(TestXDisplay::Answer::refuses_once, std::stoi(server.name().substr(1))))
        << "no free X display number";
    const fs::path script = run.root() / "start.steps";
    std::ofstream(script) << "asked\nclose\n";
    fs::create_directories(run.root() / "shots");
    const ChildRun child = run_program_child(
        run.program() / "kestrova",
        {"KESTROVA_HOME=" + run.home().string(), "DISPLAY=" + front.name(), "KESTROVA_STEPS=" + script.string(),
         "KESTROVA_SHOTS=" + (run.root() / "shots").string(), sdl_leak_options(run.root().string())},
        {"KESTROVA_BACKEND", "KESTROVA_MIC", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}, run.root() / "start.out", 180,
        "no answer within the step limit", {}, 60);
    ASSERT_FALSE(child.killed) << child.output;
    EXPECT_TRUE(WIFEXITED(child.status) && WEXITSTATUS(child.status) == 0) << child.output;
    EXPECT_NE(child.output.find("display sdl\n"), std::string::npos) << child.output;
    EXPECT_NE(child.output.find("ok close"), std::string::npos) << child.output;
    EXPECT_EQ(front.refused(), 1) << child.output;
    // The server was asked again, and the window's own connection followed.
    EXPECT_GE(front.relayed(), 2) << child.output;
    EXPECT_EQ(child.output.find("no window can open"), std::string::npos) << child.output;
}

// The headless backend asked for draws into memory where the display named
// is gone, as ever.
TEST(UnopenedDisplayHeadless, TheHeadlessBackendAskedForRunsWhereTheDisplayIsGone) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run;
    TestXDisplay nobody;
    ASSERT_TRUE(nobody.start(TestXDisplay::Answer::nobody)) << "no free X display number";
    const fs::path script = run.root() / "start.steps";
    std::ofstream(script) << "name Anna\nkey 13\nscreen CPravettoView\nclose\n";
    fs::create_directories(run.root() / "shots");
    const ChildRun child = run_program_child(
        run.program() / "kestrova",
        {"KESTROVA_HOME=" + run.home().string(), "DISPLAY=" + nobody.name(), "KESTROVA_BACKEND=headless",
         "KESTROVA_STEPS=" + script.string(), "KESTROVA_SHOTS=" + (run.root() / "shots").string()},
        {"KESTROVA_MIC", "WAYLAND_DISPLAY"}, run.root() / "start.out", 180, "no answer within the step limit", {}, 60);
    ASSERT_FALSE(child.killed) << child.output;
    EXPECT_TRUE(WIFEXITED(child.status) && WEXITSTATUS(child.status) == 0) << child.output;
    EXPECT_NE(child.output.find("display headless\n"), std::string::npos) << child.output;
    EXPECT_NE(child.output.find("ok screen CPravettoView"), std::string::npos) << child.output;
    EXPECT_TRUE(fs::exists(run.writable() / "Tracking" / "ANNA00" / "course.fup")) << child.output;
}

}  // namespace
}  // namespace kestrova::test
