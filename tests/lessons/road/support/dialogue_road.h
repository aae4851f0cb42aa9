#pragma once
// What the road tests of the dialogue share: the dialogue on top, a wait
// on the program's clock and the best score stored for a question.
#include <filesystem>

#include "core/app/main_frame.h"
#include "core/storage/storage_stack.h"
#include "lessons/dialogue.h"
#include "platform/afx/wnd.h"
#include "tests/support/program_driver.h"
#include "tracking/spoken_records.h"

namespace kestrova::test {

// The dialogue on top, null when another screen is.
inline CDialogue* TopDialogue(ProgramRun& run) {
    auto* frame = dynamic_cast<CMainFrame*>(CWnd::FromHandle(run.probe().main_window()));
    return frame ? dynamic_cast<CDialogue*>(frame->GetTopScreen()) : nullptr;
}

// The program's clock moved on 100 ms at a time until done() holds, at most
// limitMs; false when it never does or a step fails.
template <class Done>
bool AdvanceUntil(ProgramRun& run, Done done, int limitMs = 30000) {
    for (int t = 0; t < limitMs; t += 100) {
        if (done()) return true;
        if (!run.probe().advance(100)) return false;
    }
    return done();
}

// The best spoken score of a question in the stored "Dialogue" stream of
// ANG10001: -1 when the question is not there, -2 to -4 when the file, the
// course's storage or the stream cannot be read.
inline int StoredBestScore(const std::filesystem::path& fup, WORD question) {
    StorageStack root;
    if (!root.OpenFile(CString(fup.c_str()), FALSE, FALSE, FALSE)) return -2;
    if (!root.OpenStorage("ANG10001", FALSE, FALSE)) return -3;
    CStream stream;
    try {
        stream.OpenStream(root.GetTop(), "Dialogue", FALSE);
        CSuiviDialogue records;
        records.Load(stream, 0);
        const auto& items = records.GetCategory(0, 1).items;
        const auto it = items.find(question);
        return it == items.end() ? -1 : it->second.score;
    } catch (CException* e) {
        e->Delete();
        return -4;
    }
}

}  // namespace kestrova::test
