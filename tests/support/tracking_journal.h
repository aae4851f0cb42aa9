#pragma once
// The journal of the student's tracking file as the running program left
// it: every event of the sample course's "Suivi" streams (one storage a
// day), read back as written, in order.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/storage/storage_stack.h"
#include "platform/fs/archive.h"
#include "platform/fs/mem_file.h"
#include "tests/support/program_driver.h"
#include "tracking/tracking_events.h"

namespace kestrova::test {

inline std::vector<std::unique_ptr<EvtSuivi>> TrackingJournal(ProgramRun& run) {
    std::vector<std::unique_ptr<EvtSuivi>> events;
    for (const std::string& f : ProgramRun::files_below(run.writable() / "Tracking")) {
        if (!f.ends_with("/course.fup")) continue;
        StorageStack root;
        root.OpenFile(CString((run.writable() / "Tracking" / f).string().c_str()), FALSE, TRUE, FALSE);
        root.OpenStorage("ANG10001", FALSE, TRUE);
        root.OpenStorage("Suivi", FALSE, TRUE);
        std::set<CString> storages, streams;
        root.EnumElements(storages, streams);
        for (const CString& day : storages) {
            StorageStack d;
            if (!d.OpenStorageOf(root, day, FALSE, FALSE)) continue;
            CStream stream;
            stream.OpenStream(d.GetTop(), "Suivi", FALSE);
            std::string bytes(stream.GetLength(), '\0');
            if (!bytes.empty()) stream.Read(bytes.data(), static_cast<UINT>(bytes.size()));
            stream.Close();
            CMemFile file;
            file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
            file.SeekToBegin();
            CArchive ar(&file, CArchive::load);
            while (EvtSuivi* e = ReadJournalRecord(ar)) events.emplace_back(e);
        }
    }
    return events;
}

}  // namespace kestrova::test
