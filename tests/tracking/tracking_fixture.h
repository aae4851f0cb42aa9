/*
 * Puts the tracking code under a test's control by replacing what it asks of its surroundings. The
 * fixture's constructor sets the zone, the clock, the host and the message box hook, which outlive
 * a single call and are shared by the code under test, and the destructor undoes them. Between the
 * two a test fills the fields of host, runs the code, then reads what the overrides and the hook
 * recorded. The free helpers turn archive output into byte strings and byte strings into files
 * ready to be read.
 */
#pragma once
// Shared by the tracking tests: a clock frozen at 2000-01-01 12:00:00 in a
// UTC local zone (OLE date 36526.5), a fresh home, a host whose course,
// catalogue, profile and name dialog the test sets, and a recorder of the
// message boxes shown.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "platform/fs/archive.h"
#include "platform/base/clock.h"
#include "platform/base/exceptions.h"
#include "platform/fs/file.h"
#include "platform/base/message_box.h"
#include "tests/support/temp_folder.h"
#include "tracking/tracking_events.h"
#include "tracking/tracking_host.h"

namespace kestrova::test {

constexpr int64_t kNoonY2K = 946728000;  // 2000-01-01 12:00:00 UTC

// Takes ints so that values such as 0xD0 need no cast; zero bytes are kept, since the string
// carries its length.
inline std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s += static_cast<char>(v);
    return s;
}

// The 13-byte journal head at the frozen clock: the code, status 0 and
// 36526.5 = 0x8EAE.8 = 1.0001110101011101b x 2^15: exponent 0x40E, so the
// double is 0x40E1D5D000000000, little-endian.
inline std::string Head(int code) {
    // One byte of code, four of status and eight of date. It matches only while the clock stands
    // at kNoonY2K, not after SetDay has moved it.
    return Bytes({code, 0, 0, 0, 0, 0, 0, 0, 0, 0xD0, 0xD5, 0xE1, 0x40});
}

struct TestHost : TrackingHost {
    CString writable;
    std::map<WORD, CString> sentences, lessons, words;
    UINT questions = 0, sentenceCount = 0, wordCount = 0;
    std::string progress = "P";  // what SaveProgress writes
    std::vector<std::string> loaded;  // what LoadProgress read, per call
    std::map<std::string, int> profile;
    int exerciseScore = 0;
    CSuiviDialogue* dialogueRecord = nullptr;
    CSuiviPrononciation* pronunciationRecord = nullptr;
    std::vector<BYTE> exerciseEvents;
    double videoTime = 0;
    INT_PTR nameAnswer = IDCANCEL;
    CString studentFolder = "TOM_WA00\\";

    CString GetWritableFolder() override { return writable; }
    int GetProfileInt(LPCSTR section, LPCSTR entry, int def) override {
        auto it = profile.find(std::string(section) + "/" + entry);
        return it == profile.end() ? def : it->second;
    }
    void WriteProfileInt(LPCSTR section, LPCSTR entry, int value) override {
        profile[std::string(section) + "/" + entry] = value;
    }
    // operator[] makes a number the test did not set read as an empty string.
    CString GetSentenceText(WORD n) override { return sentences[n]; }
    CString GetLessonTitle(WORD n) override { return lessons[n]; }
    CString GetGlossaryWord(WORD n) override { return words[n]; }
    UINT GetQuestionCount() override { return questions; }
    UINT GetSentenceCount() override { return sentenceCount; }
    UINT GetGlossaryWordCount() override { return wordCount; }
    bool failSaving = false;  // SaveProgress writes half its record, then throws
    // With the default progress a day record is "P1" and the other kind "P0"; a failed save leaves
    // just the "P" in the file before the exception.
    void SaveProgress(CFile& f, BOOL day) override {
        std::string s = progress + (day ? "1" : "0");
        if (failSaving) {
            f.Write(s.data(), 1);
            AfxThrowFileException(CFileException::diskFull);
        }
        f.Write(s.data(), static_cast<UINT>(s.size()));
    }
    // Reads as many bytes as the whole file holds, so the file must stand at its start.
    void LoadProgress(CFile& f, BOOL) override {
        std::string s(f.GetLength(), '\0');
        f.Read(s.data(), static_cast<UINT>(s.size()));
        loaded.push_back(s);
    }
    void OnExerciseEvent(const EvtSuivi& e) override { exerciseEvents.push_back(e.GetType()); }
    // m_span counts days, so videoTime is a sum in days.
    void AddVideoExTime(const COleDateTimeSpan& span) override { videoTime += span.m_span; }
    int GetExerciseScore() override { return exerciseScore; }
    CSuiviDialogue* GetDialogueRecord() override { return dialogueRecord; }
    CSuiviPrononciation* GetPronunciationRecord() override { return pronunciationRecord; }
    INT_PTR RunNameDialog(const CString& users, BOOL, CString& tracking, CString& folder) override {
        // On an answer other than IDOK both output strings stay as the caller left them.
        if (nameAnswer != IDOK) return nameAnswer;
        folder = studentFolder;
        tracking = users + studentFolder;
        return IDOK;
    }
    unsigned closeRequests = 0;
    unsigned CloseRequests() override { return closeRequests; }
};

struct ShownMessage {
    UINT text_id;
    std::string text;
    bool operator==(const ShownMessage&) const = default;
};

class TrackingTest : public ::testing::Test {
protected:
    TrackingTest() {
        const char* tz = std::getenv("TZ");
        // Copied now, because the later setenv may invalidate the pointer getenv returned.
        if (tz) savedTz_ = tz, hadTz_ = true;
        setenv("TZ", "UTC", 1);
        tzset();
        clock::use_manual(kNoonY2K * 1000000);
        host.writable = CString(home.folder().str().c_str());
        SetTrackingHost(&host);
        set_message_box_hook([this](const MessageBoxRequest& r) {
            shown.push_back({r.text_id, r.text});
            // 0 means the test chose no answer, and the box type's default is given.
            return answer ? answer : default_message_box_answer(r.type);
        });
    }
    ~TrackingTest() override {
        // The hook captures this, so it must go before the members it writes to are destroyed.
        set_message_box_hook(nullptr);
        SetTrackingHost(nullptr);
        clock::use_real();
        if (hadTz_) setenv("TZ", savedTz_.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }
    // Counts from kNoonY2K, not from the current setting: SetDay(1) called twice still gives 2
    // January.
    void SetDay(int64_t days_after) { clock::use_manual((kNoonY2K + days_after * 86400) * 1000000); }

    TempHome home;
    TestHost host;
    std::vector<ShownMessage> shown;
    int answer = 0;

private:
    std::string savedTz_;
    bool hadTz_ = false;
};

// What an archive writes, as bytes.
template <class Write>
std::string Archived(Write write) {
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        write(ar);
        // Close flushes the archive's buffer; before it the file may lack the last bytes.
        ar.Close();
    }
    std::string s(file.GetLength(), '\0');
    file.SeekToBegin();
    file.Read(s.data(), static_cast<UINT>(s.size()));
    return s;
}

// The cause of the archive exception f throws, -1 when it throws none.
template <class F>
int ArchiveCause(F f) {
    try {
        f();
    } catch (CArchiveException* e) {
        // Delete frees the exception, so the cause is copied first.
        int cause = e->m_cause;
        e->Delete();
        return cause;
    }
    return -1;
}

inline void FillMemFile(CMemFile& file, const std::string& bytes) {
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    file.SeekToBegin();
}

}  // namespace kestrova::test
