// The single-instance request: a second process connects to the first one's
// socket in the per-user runtime folder (private to the user), and the first
// brings its main window back in front. The socket carries no data that is
// acted upon beyond its arrival.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "app/app.h"
#include "app/hosts.h"
#include "platform/fs/user_folders.h"
#include "platform/ui/input.h"
#include "platform/ui/window.h"

namespace kestrova::app {

namespace {

int g_listener = -1;
std::thread g_thread;
std::atomic<bool> g_stopping{false};

std::string SocketPath() { return kestrova::user_runtime_folder() + "/" + kExecutableName + ".sock"; }

bool FillAddress(sockaddr_un& address, const std::string& path) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    return true;
}

void BringMainWindowToFront() {
    for (HWND w = ::GetWindow(::GetDesktopWindow(), GW_CHILD); w; w = ::GetWindow(w, GW_HWNDNEXT)) {
        if (!::GetPropA(w, kProgramName)) continue;
        if (::IsIconic(w)) ::ShowWindow(w, SW_RESTORE);
        ::SetForegroundWindow(w);
        ::SetForegroundWindow(::GetLastActivePopup(w));
        return;
    }
}

void Listen() {
    while (!g_stopping) {
        const int peer = ::accept(g_listener, nullptr, nullptr);
        if (peer < 0) {
            if (g_stopping) break;
            continue;
        }
        // Only the user's own processes can reach the socket (a 0700 folder);
        // the peer's credentials are checked all the same.
        ucred credentials{};
        socklen_t length = sizeof credentials;
        if (::getsockopt(peer, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 && credentials.uid == ::getuid())
            BringMainWindowToFront();
        ::close(peer);
    }
}

}  // namespace

void StartInstanceListener() {
    if (g_listener >= 0) return;
    const std::string path = SocketPath();
    sockaddr_un address;
    if (!FillAddress(address, path)) return;
    const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return;
    // The mutex is ours, so a socket left by an earlier run is stale.
    ::unlink(path.c_str());
    if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(s, 4) != 0) {
        ::close(s);
        return;
    }
    ::chmod(path.c_str(), 0600);
    g_listener = s;
    g_stopping = false;
    g_thread = std::thread(Listen);
}

void StopInstanceListener() {
    if (g_listener < 0) return;
    g_stopping = true;
    ::shutdown(g_listener, SHUT_RDWR);
    if (g_thread.joinable()) g_thread.join();
    ::close(g_listener);
    g_listener = -1;
    ::unlink(SocketPath().c_str());
}

void AskRunningInstanceToShow() {
    sockaddr_un address;
    if (!FillAddress(address, SocketPath())) return;
    const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return;
    if (::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        // The first instance may close its end before the byte is sent:
        // that must not end this one by SIGPIPE.
        const char request = 1;
        [[maybe_unused]] const ssize_t sent = ::send(s, &request, 1, MSG_NOSIGNAL);
    }
    ::close(s);
}

}  // namespace kestrova::app
