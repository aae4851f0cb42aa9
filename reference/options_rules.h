#pragma once
// The options pages' rules that need no window: the acceptance level an OK
// writes, the video player an OK chooses, the shared values' indexes.
#include "platform/base/coll_array.h"
#include "platform/base/cstring.h"

namespace kestrova::reference {

// The level written for an acceptance index: index + 1, at most 7 and at
// least the larger of 1 and AcceptLevelMini.
int AppliedAcceptLevel(int index, int acceptMini);

// The video player after OK on the dialogue page, from the page's choice
// (0 the default player, 1 an installed driver), the settings' driver and
// the drivers installed: with a driver and choice 1, a current "AVIVIDEO"
// becomes the one driver listed, else the first whose name in capitals
// holds "ACTIVEMOVIE", else the last listed; another current driver stays.
// Without a driver or with choice 0: type 0 and "AVIVIDEO".
struct VideoChoice {
    int videoType;
    CString driver;
};
VideoChoice ChooseVideoDriver(int pageVideoType, const CString& current, const CStringArray& drivers);

// The shared values' slider indexes from the settings, held to their
// sliders (a value outside would put the thumb off its track).
int TimingIndex(int timing);          // Timing 2..20 -> 0..9
int AcceptIndex(int acceptLevel);     // 1..7 -> 0..6
int VolumeShown(int volume);          // 0..10
// An EXERCISES mode value read as 0 or 1: negative 0, 2 and above 1.
int ModeValue(int stored);
// DialogNbFalse held to 1..4, less one.
int WrongAnswerIndex(int stored);

}  // namespace kestrova::reference
