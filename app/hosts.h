#pragma once
// What start-up installs into the seams of the lower areas: the tracking
// host, the display kit's host, the course texts of the configuration, the
// settings readers of sound and recognition, the glossary's word sounds,
// the program's cursors, the session the screens reach the application
// through and the message boxes. Everything forwards to the application object and the
// settings record; Uninstall gives every seam its default again.
#include <memory>

#include "platform/base/cstring.h"
#include "platform/base/win_types.h"

class CContexte;
class CListeExercice;
class CPravettoApp;

namespace kestrova::app {

class ApplicationHosts {
public:
    explicit ApplicationHosts(CPravettoApp& app);
    ~ApplicationHosts();
    ApplicationHosts(const ApplicationHosts&) = delete;
    ApplicationHosts& operator=(const ApplicationHosts&) = delete;

    void Install();
    void Uninstall();
    void SetCatalogue(CListeExercice* catalogue);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// The services of later areas the application calls: whether a place can
// be practised in pronunciation training at once, the presentation pages'
// folder and the dictionary library (the reference area's).
BOOL CanPractisePronunciation(const CContexte* place);
BOOL IsMarketingAvailable();
void UnloadDictionary();

// The second instance's request to the first (over a per-user socket in the
// runtime folder): the first brings its main window back in front.
void StartInstanceListener();
void StopInstanceListener();
void AskRunningInstanceToShow();

}  // namespace kestrova::app
