#pragma once
// The help viewer: the help host WinHelp hands its requests to. It reads
// the help file the program names (our own text format, help_file.h) and
// keeps the page it shows: a topic in the help window, a popup, the keyword
// list, or a page naming what could not be found.
#include <memory>
#include <string>
#include <vector>

#include "platform/afx/help.h"
#include "reference/help_file.h"

namespace kestrova::reference {

enum class HelpPageKind { None, Window, Popup, Keywords };

struct HelpPage {
    HelpPageKind kind = HelpPageKind::None;
    std::string title;
    std::vector<HelpParagraph> paragraphs;  // keyword lists: one jump per keyword
};

class HelpWindow;

class HelpViewer : public afx::HelpHost {
public:
    HelpViewer();
    ~HelpViewer() override;
    BOOL ShowHelp(const afx::HelpRequest& request) override;
    const HelpPage& page() const { return m_page; }
    // Closing the window or popup (Escape, a click on a popup, HELP_QUIT).
    void Close();
    // Follows a jump of the page shown (by its index); false when none.
    bool FollowJump(std::size_t paragraph);
    // Start-up shows the pages in windows (help_window.h); without, the
    // viewer only keeps the page (tests of the model).
    void UseWindows(bool use) { m_useWindows = use; }
    // The window showing the page, or null.
    HelpWindow* window() const { return m_window.get(); }

private:
    BOOL Answer(const afx::HelpRequest& request);
    void ShowPage(HWND owner);

    enum class Reading { Read, Missing, Damaged };
    Reading Read(const std::string& file);
    void ShowTopic(const std::string& context, HelpPageKind kind);

    std::string m_file;
    HelpFile m_help;
    bool m_loaded = false;
    HelpPage m_page;
    bool m_useWindows = false;
    HWND m_owner = nullptr;
    std::unique_ptr<HelpWindow> m_window;
};

}  // namespace kestrova::reference
