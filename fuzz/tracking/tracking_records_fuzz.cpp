// The decoders of a tracking file's streams on arbitrary bytes, in memory:
// the first byte picks the stream (a day journal, the dialogue or
// pronunciation records of either set, the video questions, the numbered
// texts or the records of one of the eleven exercise types), the rest is
// its content. The whole
// file through the student record is tracking_file_fuzz.cpp, far slower.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/fs/archive.h"
#include "platform/base/exception_owner.h"
#include "platform/base/exceptions.h"
#include "platform/fs/mem_file.h"
#include "tracking/archive_fields.h"
#include "tracking/exercise_content.h"
#include "tracking/spoken_records.h"
#include "tracking/tracking_events.h"

namespace {

// Records from the stream's start until its end, as the student record
// reads its streams.
template <class ReadOne>
void read_records(CFile& stream, ReadOne read_one) {
    CArchive ar(&stream, CArchive::load, 4096);
    try {
        while (!(ar.IsBufferEmpty() && stream.GetPosition() >= stream.GetLength())) read_one(ar);
    } catch (CArchiveException* raw) {
        CaughtException<CArchiveException> e(raw);
    }
    ar.Abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const BYTE pick = data[0];
    std::vector<BYTE> bytes(data + 1, data + size);
    CMemFile stream(bytes.data(), static_cast<UINT>(bytes.size()));
    try {
        switch (pick % 16) {
            case 0: {
                CArchive ar(&stream, CArchive::load);
                while (std::unique_ptr<EvtSuivi> e{ReadJournalRecord(ar)}) {
                }
                break;
            }
            case 1: CSuiviDialogue().Load(stream, (pick >> 4) & 1); break;
            case 2: CSuiviPrononciation().Load(stream, (pick >> 4) & 1); break;
            case 3:
                read_records(stream, [](CArchive& ar) {
                    BYTE number = 0, good = 0;
                    CString text;
                    std::vector<CString> answers;
                    ar >> number >> text >> good;
                    kestrova::tracking::ReadStrings(ar, answers);
                });
                break;
            case 4:
                read_records(stream, [](CArchive& ar) {
                    WORD number = 0;
                    CString text;
                    ar >> number >> text;
                });
                break;
            default: {
                std::unique_ptr<SuiviExo> scratch(SuiviExo::Create(pick % 16 - 4));
                read_records(stream, [&](CArchive& ar) {
                    BYTE number = 0;
                    ar >> number;
                    scratch->Load(ar);
                });
            }
        }
    } catch (CException* raw) {
        CaughtException<> e(raw);
    }
    return 0;
}
