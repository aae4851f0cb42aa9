#pragma once
// CVueHelp: the help screen (screen file "Aide"): buttons that open help
// topics, help on help, the keyword list, the contents and the tutor.
#include "display/screens/sprite_screen.h"

class CVueHelp : public CVueSprite {
    DECLARE_SERIAL(CVueHelp)
public:
    CVueHelp();

    CString GetTitle() override;
    void Layout(CRect* out, CDibDC* backBuffer, int left, int top, int right, int bottom, int originX,
                int originY) override;
    BOOL Enter() override;

    // The help call of a topic command (5000-5009, 5029); FALSE for others.
    static BOOL TopicOf(UINT command, DWORD* context, UINT* helpCommand);

protected:
    BOOL OnHelpTopic(UINT command);
    void OnHelpOnHelp();
    void OnHelpKeyword();
    void OnHelpContents();
    void OnTutor();
    DECLARE_MESSAGE_MAP()
};

// TRUE when the presentation folder "Marketin" can be found.
BOOL IsMarketingAvailable();
