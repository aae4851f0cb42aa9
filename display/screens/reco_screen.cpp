/*
 * Defines a sprite screen whose recognition callback ignores its code unless a derived class
 * overrides it.
 */
#include "display/screens/reco_screen.h"

IMPLEMENT_SERIAL(CVueAvecReco, CVueSprite, 1)

CVueAvecReco::CVueAvecReco() : CVueSprite("", IDD_SCREEN_FORM) {}

CVueAvecReco::CVueAvecReco(LPCTSTR name, UINT idd) : CVueSprite(name, idd) {}

void CVueAvecReco::OnRecognition(int code) { (void)code; }
