#pragma once
// The options screen's tabs and the one it opens on, chosen from the
// context of the screen being left.
class CContexte;

namespace kestrova::reference {

// Tab commands, in tab order: recognition, audio and video, dialogues.
constexpr int kOptionsTabReco = 10285;
constexpr int kOptionsTabAudioVideo = 10286;
constexpr int kOptionsTabDialogue = 10287;

// 1 (recognition), 2 (audio and video) or 3 (dialogues): dialogues unless
// the context is an exercise's; then types 5 and 11 open audio and video,
// type 10 dialogues, any other recognition. No context means dialogues.
int FirstOptionsTab(const CContexte* context);

}  // namespace kestrova::reference
