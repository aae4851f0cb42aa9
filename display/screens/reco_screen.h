#pragma once
// CVueAvecReco: a sprite screen that receives the results of speech
// recognition. The recognition front object calls OnRecognition on the
// screen its panel is attached to: 0 when a result is ready, otherwise the
// engine's event code. The base does nothing; screens read the result.
#include "display/screens/sprite_screen.h"

class CVueAvecReco : public CVueSprite {
    DECLARE_SERIAL(CVueAvecReco)
public:
    CVueAvecReco();  // dynamic creation: empty name, template 127
    CVueAvecReco(LPCTSTR name, UINT idd);
    ~CVueAvecReco() override = default;

    virtual void OnRecognition(int code);
};
