// Opens a damaged tracking file as the student record does: the course's
// records, the day copies, the journal and the streams that last across
// days, the retention, then the save. Every day journal is also read back
// through the journal reader. The file lives in a folder of the build tree.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "core/storage/storage_stack.h"
#include "platform/base/clock.h"
#include "platform/base/exceptions.h"
#include "platform/base/message_box.h"
#include "tracking/spoken_records.h"
#include "tracking/student_record.h"
#include "tracking/tracking_events.h"
#include "tracking/tracking_host.h"

namespace {

namespace fs = std::filesystem;

struct FuzzHost : TrackingHost {
    CString writable;
    CString GetWritableFolder() override { return writable; }
    int GetProfileInt(LPCSTR, LPCSTR entry, int def) override {
        return std::string(entry) == "TrackingTime" ? 3 : std::string(entry) == "SaveDialogInTracking" ? 1 : def;
    }
    void WriteProfileInt(LPCSTR, LPCSTR, int) override {}
    UINT GetQuestionCount() override { return 10; }
    INT_PTR RunNameDialog(const CString& users, BOOL, CString& tracking, CString& folder) override {
        folder = "FUZZ00\\";
        tracking = users + folder;
        return IDOK;
    }
};

void ReadJournals(StorageStack& stack, int depth) {
    std::set<CString> storages, streams;
    if (depth > 4 || !stack.EnumElements(storages, streams)) return;
    if (streams.count("Suivi")) {
        CStream s;
        try {
            s.OpenStream(stack.GetTop(), "Suivi", FALSE);
            CArchive ar(&s, CArchive::load);
            while (std::unique_ptr<EvtSuivi> e{ReadJournalRecord(ar)}) {
            }
        } catch (CException* e) {
            e->Delete();
        }
    }
    for (const CString& name : storages) {
        StorageStack child;
        if (child.OpenStorageOf(stack, name, FALSE, FALSE)) ReadJournals(child, depth + 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fs::path work = fs::path(KESTROVA_BINARY_DIR) / "fuzz-work" / ("tracking-" + std::to_string(getpid()));
    static FuzzHost host;
    static bool ready = [] {
        fs::create_directories(work / "Users" / "FUZZ00");
        host.writable = CString((work.string() + "/").c_str());
        SetTrackingHost(&host);
        kestrova::set_message_box_hook([](const kestrova::MessageBoxRequest&) { return IDOK; });
        // 2000-01-01 12:00 UTC: a day the seeds hold.
        kestrova::clock::use_manual(946728000LL * 1000000);
        return true;
    }();
    (void)ready;
    const fs::path file = work / "Users" / "FUZZ00" / "course.fup";
    fs::remove_all(work / "Tracking");  // the fall-back file of a refused input
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    {
        StorageStack root;
        if (root.OpenFile(CString(file.string().c_str()), FALSE, FALSE, FALSE)) ReadJournals(root, 0);
    }
    CSuiviDialogue dialogue;
    CSuiviPrononciation prononc;
    CSuiviVideo video;
    {
        CSuiviEleve record;
        record.SetRecords(&dialogue, &prononc, &video);
        CString users = "Users\\";
        record.Init(2, users);
        record.OpenCourse("ANG10001", "Fuzz");
        EvtSeuil level;
        level.m_value = 3;
        record.OnEvent(level);
    }
    return 0;
}
