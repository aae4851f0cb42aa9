#pragma once
// Closing the program from outside its windows: SIGTERM and SIGINT, the
// step script's close, the display's own close button, the display gone. Once the main window
// exists such a close is that window's close. Before it exists, during
// start-up, there is no window to close: the box start-up shows ends with
// its cancel answer (and any later box at once), start-up ends after its
// step and the program ends as it does when start-up fails, writing nothing
// more.
#include <thread>

namespace kestrova::app {

// Before the display starts: the display's close button asks through
// AskToClose (the host stays for the life of the process).
void UseProgramCloseForTheDisplay();
// On the user-interface thread, once the display runs and before start-up:
// the hidden window that takes the requests there. Stopped on the same
// thread when the program's run is over.
void StartCloseRequests();
void StopCloseRequests();

// From any thread. `display`: the display's own window was closed, which
// once the main window exists closes the active window as the display's
// default does (a dialog's close closes that dialog).
void AskToClose(bool display = false);

// For its life, SIGTERM and SIGINT ask to close as AskToClose does (its
// handler only writes into a pipe that a thread of its own reads); a second
// one ends the program at once. One at a time.
class CloseOnSignals {
public:
    CloseOnSignals();
    ~CloseOnSignals();
    CloseOnSignals(const CloseOnSignals&) = delete;
    CloseOnSignals& operator=(const CloseOnSignals&) = delete;

private:
    std::thread m_reader;
};

// From any thread: how many closes were asked for so far (AskToClose), for
// a wait of the interface thread that pumps no messages (the student
// list's retries), which ends when one more comes.
unsigned CloseRequests();

// Start-up's question after each of its steps: a close was asked for
// before the main window existed.
bool StartupCloseAsked();
// Start-up's main window exists: from now on a close is its close. True
// when a close was asked for before (start-up then closes the window).
bool EndStartupCloses();

}  // namespace kestrova::app
