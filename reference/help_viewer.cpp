#include "reference/help_viewer.h"

#include <cstring>

#include "core/config/interface_texts.h"
#include "core/config/language_table.h"
#include "display/widgets/information.h"
#include "platform/fs/file.h"
#include "platform/fs/windows_path.h"
#include "platform/ui/window.h"
#include "reference/help_window.h"

namespace kestrova::reference {

namespace {

// The viewer's own words, in each interface language the program ships a
// library for (code page 1252); any other language reads the English. "@1"
// is the topic asked for, "@2" the help file.
struct OwnWords {
    const char* language;
    const char* keywords;
    const char* topicMissingTitle;
    const char* topicMissing;
    const char* fileTitle;
    const char* fileUnusable;
};
constexpr OwnWords kOwnWords[] = {
    {"ANG", "Keywords", "Help topic not found", "The topic @1 is not in @2.", "Help file unavailable",
     "The help file @2 is missing or damaged."},
    {"FRA", "Mots cl\xE9s", "Rubrique d'aide introuvable", "La rubrique @1 n'est pas dans @2.",
     "Fichier d'aide indisponible", "Le fichier d'aide @2 est absent ou endommag\xE9."},
};

const OwnWords& Words() {
    const char* language = LanguageCodeFromIndex(g_TexteLangue.GetLanguageRow());
    for (const OwnWords& w : kOwnWords)
        if (std::strcmp(w.language, language) == 0) return w;
    return kOwnWords[0];
}

std::string Put(std::string text, const std::string& topic, const std::string& file) {
    for (const auto& [mark, value] : {std::pair{"@1", &topic}, std::pair{"@2", &file}})
        if (const std::size_t at = text.find(mark); at != std::string::npos) text.replace(at, 2, *value);
    return text;
}

// The interface library's text, when it holds one.
bool LibraryText(UINT id, CString& out) { return g_TexteLangue.GetText(id, &out) && !out.IsEmpty(); }

}  // namespace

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

HelpViewer::Reading HelpViewer::Read(const std::string& file) {
    m_file = file;
    m_loaded = false;
    m_help = HelpFile{};
    CFile in;
    if (file.empty() || !in.Open(file.c_str(), CFile::modeRead | CFile::shareDenyWrite)) return Reading::Missing;
    const DWORD length = in.GetLength();
    if (length > kHelpMaxBytes) return Reading::Damaged;
    std::string bytes(length, '\0');
    if (length > 0 && in.Read(bytes.data(), length) != length) return Reading::Damaged;
    m_loaded = m_help.Parse(bytes);
    return m_loaded ? Reading::Read : Reading::Damaged;
}

void HelpViewer::ShowTopic(const std::string& context, HelpPageKind kind) {
    m_page = HelpPage{};
    m_page.kind = kind;
    if (const HelpTopic* topic = m_help.Find(context)) {
        m_page.title = topic->title;
        m_page.paragraphs = topic->paragraphs;
    } else {
        m_page.title = Words().topicMissingTitle;
        m_page.paragraphs.push_back({Put(Words().topicMissing, context, fs::shown_path(m_file)), std::nullopt});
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
    if (const Reading read = Read(request.file); read != Reading::Read) {
        m_page = HelpPage{};
        m_page.kind = request.command == HELP_CONTEXTPOPUP ? HelpPageKind::Popup : HelpPageKind::Window;
        m_page.title = Words().fileTitle;
        // Said as start-up says a missing file (4718 and the name) or one
        // that cannot be read (4748 with the name), where the library holds
        // those texts.
        const std::string shown = fs::shown_path(request.file);
        CString said;
        if (read == Reading::Missing && LibraryText(4718, said))
            said = said + " " + shown.c_str();
        else if (read == Reading::Damaged && LibraryText(4748, said))
            said = CInformation::FormatOne(said, shown.c_str());
        else
            said = Put(Words().fileUnusable, "", shown).c_str();
        m_page.paragraphs.push_back({std::string(said.GetString(), said.GetLength()), std::nullopt});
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
        m_page.title = Words().keywords;
        // In the order of an index, whatever the file's order.
        std::vector<std::pair<std::string, std::string>> keywords = m_help.Keywords();
        SortAsIndex(keywords);
        m_page.paragraphs.reserve(keywords.size());
        for (auto& [word, context] : keywords) m_page.paragraphs.push_back({word, HelpJump{std::move(context), word}});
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
