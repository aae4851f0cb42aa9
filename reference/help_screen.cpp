/*
 * Turns the buttons of the help screen into calls to the application's WinHelp. The topic buttons
 * share one handler, which looks up the command in a table to get a context number and a help
 * command; the keyword, contents and help-on-help buttons each send a fixed command. The tutor
 * button goes to the host set through SetReferenceHost, which is asked during layout whether a
 * tutor is present and later told to launch it.
 */
#include "reference/help_screen.h"

#include "core/config/course_config.h"
#include "core/config/settings.h"
#include "core/config/interface_texts.h"
#include "display/screens/sprite_button.h"
#include "platform/afx/app.h"
#include "platform/afx/message_map.h"
#include "platform/base/host_slot.h"
#include "reference/reference_host.h"

namespace kestrova::reference {
namespace {
HostSlot<ReferenceHost> g_reference_host;
}
ReferenceHost& GetReferenceHost() { return g_reference_host.get(); }
void SetReferenceHost(ReferenceHost* host) { g_reference_host.set(host); }
}  // namespace kestrova::reference

namespace {

constexpr UINT kTutorButton = 5025;

struct HelpTopicRow {
    UINT command;
    DWORD context;
    UINT helpCommand;
};
// A topic button needs both a row here and an ON_COMMAND_EX entry in the message map; without the
// row, OnHelpTopic returns FALSE. Command 5002, for example, gives context 1605 with HELP_CONTEXT,
// which HelpViewer looks up as the topic text "1605".
constexpr HelpTopicRow kTopics[] = {
    {5000, 19701, HELP_CONTEXTPOPUP}, {5001, 19702, HELP_CONTEXTPOPUP}, {5002, 1605, HELP_CONTEXT},
    {5003, 2300, HELP_CONTEXT},       {5004, 2000, HELP_CONTEXT},       {5005, 19711, HELP_CONTEXTPOPUP},
    {5006, 20005, HELP_CONTEXT},      {5007, 2100, HELP_CONTEXT},       {5008, 19800, HELP_CONTEXT},
    {5009, 1106, HELP_CONTEXT},       {5029, 19900, HELP_CONTEXT},
};

void CallHelp(DWORD data, UINT command) {
    if (CWinApp* app = AfxGetApp()) app->WinHelp(data, command);
}

}  // namespace

IMPLEMENT_SERIAL(CVueHelp, CVueSprite, 1)

BEGIN_MESSAGE_MAP(CVueHelp, CVueSprite)
ON_COMMAND_EX(5000, OnHelpTopic)
ON_COMMAND_EX(5001, OnHelpTopic)
ON_COMMAND_EX(5002, OnHelpTopic)
ON_COMMAND_EX(5003, OnHelpTopic)
ON_COMMAND_EX(5004, OnHelpTopic)
ON_COMMAND_EX(5005, OnHelpTopic)
ON_COMMAND_EX(5006, OnHelpTopic)
ON_COMMAND_EX(5007, OnHelpTopic)
ON_COMMAND_EX(5008, OnHelpTopic)
ON_COMMAND_EX(5009, OnHelpTopic)
ON_COMMAND_EX(5029, OnHelpTopic)
ON_COMMAND(5010, OnHelpOnHelp)
ON_COMMAND(5027, OnHelpKeyword)
ON_COMMAND(5028, OnHelpContents)
ON_COMMAND(5025, OnTutor)
END_MESSAGE_MAP()

CVueHelp::CVueHelp() : CVueSprite("Aide", IDD_SCREEN_FORM) {}

CString CVueHelp::GetTitle() { return GetUiText(5010); }

void CVueHelp::Layout(CRect* out, CDibDC* backBuffer, int left, int top, int right, int bottom, int originX,
                      int originY) {
    CBufferView::Layout(out, backBuffer, left, top, right, bottom, originX, originY);
    LoadScreen(g_CourseConfig.MakeScreenFileName("Aide"));
    // Looked up only once the screen is loaded; a screen without this button is accepted.
    if (CBoutonDeSprite* tutor = FindButton(kTutorButton))
        tutor->Enable(kestrova::reference::GetReferenceHost().IsTutorPresent() ? TRUE : FALSE);
}

BOOL CVueHelp::Enter() {
    CVueSprite::Enter();
    return TRUE;
}

// Either output pointer may be null, and both outputs stay untouched when the command has no row.
BOOL CVueHelp::TopicOf(UINT command, DWORD* context, UINT* helpCommand) {
    for (const HelpTopicRow& row : kTopics) {
        if (row.command != command) continue;
        if (context) *context = row.context;
        if (helpCommand) *helpCommand = row.helpCommand;
        return TRUE;
    }
    return FALSE;
}

BOOL CVueHelp::OnHelpTopic(UINT command) {
    DWORD context = 0;
    UINT helpCommand = 0;
    // In MFC routing, FALSE from an ON_COMMAND_EX handler lets the command go on to other
    // handlers.
    if (!TopicOf(command, &context, &helpCommand)) return FALSE;
    CallHelp(context, helpCommand);
    return TRUE;
}

// The 0 is a filler here and in the next two: HelpViewer reads the data only for context commands.
void CVueHelp::OnHelpOnHelp() { CallHelp(0, HELP_HELPONHELP); }
void CVueHelp::OnHelpKeyword() { CallHelp(0, HELP_KEY); }
void CVueHelp::OnHelpContents() { CallHelp(0, HELP_CONTENTS); }
void CVueHelp::OnTutor() { kestrova::reference::GetReferenceHost().LaunchTutor(); }

BOOL IsMarketingAvailable() {
    CString folder = "Marketin";
    return g_Parametres.LocateFolder(folder);
}
