#include "reference/help_viewer.h"

#include "platform/fs/file.h"
#include "platform/ui/window.h"
#include "reference/help_window.h"

namespace kestrova::reference {

HelpViewer::HelpViewer() = default;
HelpViewer::~HelpViewer() = default;

void HelpViewer::Close() {
    m_page = HelpPage{};
    if (m_window) m_window->Hide();
}

void HelpViewer::ShowPage(HWND owner) {
    if (!m_useWindows || m_page.kind == HelpPageKind::None) return;
    // The window belongs to the main window: the top-level window of the
    // one that asked.
    if (owner)
        while (HWND up = ::GetParent(owner)) owner = up;
    if (owner) m_owner = owner;
    if (!m_window)
        m_window = std::make_unique<HelpWindow>([this](std::size_t paragraph) { FollowJump(paragraph); },
                                                [this] { m_page = HelpPage{}; });
    m_window->Show(m_page, m_owner);
}

bool HelpViewer::Read(const std::string& file) {
    m_file = file;
    m_loaded = false;
    m_help = HelpFile{};
    CFile in;
    if (file.empty() || !in.Open(file.c_str(), CFile::modeRead | CFile::shareDenyWrite)) return false;
    const DWORD length = in.GetLength();
    if (length > kHelpMaxBytes) return false;
    std::string bytes(length, '\0');
    if (length > 0 && in.Read(bytes.data(), length) != length) return false;
    m_loaded = m_help.Parse(bytes);
    return m_loaded;
}

void HelpViewer::ShowTopic(const std::string& context, HelpPageKind kind) {
    m_page = HelpPage{};
    m_page.kind = kind;
    if (const HelpTopic* topic = m_help.Find(context)) {
        m_page.title = topic->title;
        m_page.paragraphs = topic->paragraphs;
    } else {
        m_page.title = "Help topic not found";
        m_page.paragraphs.push_back({"The topic " + context + " is not in " + m_file + ".", std::nullopt});
    }
}

BOOL HelpViewer::ShowHelp(const afx::HelpRequest& request) {
    const BOOL shown = Answer(request);
    ShowPage(request.window);
    return shown;
}

BOOL HelpViewer::Answer(const afx::HelpRequest& request) {
    if (request.command == HELP_QUIT) {
        Close();
        return TRUE;
    }
    // The file is read again on each request: the help file is small and the
    // program may switch language (and file) between two requests.
    if (!Read(request.file)) {
        m_page = HelpPage{};
        m_page.kind = request.command == HELP_CONTEXTPOPUP ? HelpPageKind::Popup : HelpPageKind::Window;
        m_page.title = "Help file unavailable";
        m_page.paragraphs.push_back({"The help file " + request.file + " is missing or damaged.", std::nullopt});
        return FALSE;
    }
    switch (request.command) {
    case HELP_CONTEXT:
        ShowTopic(std::to_string(request.data), HelpPageKind::Window);
        return TRUE;
    case HELP_CONTEXTPOPUP:
        ShowTopic(std::to_string(request.data), HelpPageKind::Popup);
        return TRUE;
    case HELP_CONTENTS:
        ShowTopic("contents", HelpPageKind::Window);
        return TRUE;
    case HELP_HELPONHELP:
        ShowTopic("helponhelp", HelpPageKind::Window);
        return TRUE;
    case HELP_KEY: {
        m_page = HelpPage{};
        m_page.kind = HelpPageKind::Keywords;
        m_page.title = "Keywords";
        for (const auto& [word, context] : m_help.Keywords())
            m_page.paragraphs.push_back({word, HelpJump{context, word}});
        return TRUE;
    }
    default:
        return FALSE;
    }
}

bool HelpViewer::FollowJump(std::size_t paragraph) {
    if (paragraph >= m_page.paragraphs.size() || !m_page.paragraphs[paragraph].jump) return false;
    const std::string context = m_page.paragraphs[paragraph].jump->context;
    ShowTopic(context, HelpPageKind::Window);
    ShowPage(m_owner);
    return true;
}

}  // namespace kestrova::reference
