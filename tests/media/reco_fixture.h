#pragma once
// The engine wrapper on the headless audio and the scripted engine (or the
// real one): a program folder with ASRAPI.INI, a course folder with its
// course file and packed recognition database, a frozen program clock that
// the test moves on in 10 ms steps, and an owner that logs what it is told.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/course/course_file.h"
#include "core/course/course_file_writer.h"
#include "media/engine_locator.h"
#include "media/reco_owner.h"
#include "media/reco_wrapper.h"
#include "platform/base/clock.h"
#include "platform/fs/windows_path.h"
#include "platform/media/audio_engine.h"
#include "platform/registry/registry.h"
#include "platform/speech/asr_api.h"
#include "platform/speech/asr_database_writer.h"
#include "platform/ui/display.h"
#include "platform/ui/message.h"
#include "platform/ui/ui.h"
#include "tests/support/temp_folder.h"
#include "tests/support/thread_stacks.h"

namespace kestrova::test {

class LoggingOwner : public CRecoOwner {
public:
    void OnError(DWORD code) override { errors.push_back(code); }
    void NotifyView(int code) override { events.push_back(code); }
    void StartBlinkThread() override { ++blinks; }
    std::vector<DWORD> errors;
    std::vector<int> events;
    int blinks = 0;
};

inline BYTE Category(DWORD code) { return static_cast<BYTE>(code >> 24); }

// A course of two questions: question 1 has answers of 1, 2 and 1 parts,
// question 2 one answer; sentence weights as given.
inline CourseSource SmallCourse(std::vector<WORD> weights = {0, 0, 0, 0, 0}) {
    CourseSource s;
    s.language = 15;
    s.level = 1;
    s.course_number = 1;
    s.title1 = "Test";
    s.recognition_kind = 3;
    s.word_timing = false;
    CourseLesson q1, q2;
    q1.title = "Q1";
    q2.title = "Q2";
    auto sentence = [&](const char* text, BYTE end, size_t i) {
        CourseSentence c;
        c.text = text;
        c.end = end;
        c.length_value = i < weights.size() ? weights[i] : 0;
        return c;
    };
    q1.sentences = {sentence("A cup of tea", 2, 0), sentence("Some water", 0, 1), sentence("please", 2, 2),
                    sentence("Nothing", 1, 3)};
    q2.sentences = {sentence("Goodbye", 1, 4)};
    s.lessons = {q1, q2};
    return s;
}

// The wrapper's settings in the test's folders: mixer adaptation on, no
// training sentences, test mode off, no noise log.
class FolderRecoHost : public RecoHost {
public:
    FolderRecoHost(std::string& a, const std::string& d, const std::string& p) : asrPath(a), data(d), program(p) {}
    BOOL AdaptMixer() override { return TRUE; }
    int TsCount() override { return 0; }
    CString AsrPath() override { return CString(asrPath.c_str()); }
    BOOL SetAsrPath(const CString& p) override {
        asrPath = static_cast<LPCSTR>(p);
        return TRUE;
    }
    CString WritableFolder() override { return CString(data.c_str()); }
    CString ConfigFolder() override { return CString(program.c_str()); }
    BOOL TestMode() override { return FALSE; }

    std::string& asrPath;  // the fixture's folders
    const std::string& data;
    const std::string& program;
};

class RecoTest : public ::testing::Test {
protected:
    void SetUp() override { Prepare(true); }
    void Prepare(bool scripted) {
        clock::use_manual(1'000'000'000'000LL);
        ASSERT_NE(ui::start_display({"headless"}), nullptr);
        registry_reset_for_tests();
        speech::set_scripted(scripted);
        speech::clear_script();
        program = home.folder().str() + "prog/";
        data = home.folder().str() + "data/";
        courseDir = home.folder().str() + "course/";
        home.folder().write("prog/ASRAPI.INI", "[Databases]\r\nNbrOfDatabases=0\r\n");
        home.folder().write("data/.keep", "");
        SetRecoHost(&host);
        media::AudioSettings audio;
        audio.backend = "headless";
        audio.mix_rate = 11025;
        audio.lead_in_ms = 300;
        media::configure_audio(audio);
    }
    void TearDown() override {
        reco.reset();
        media::AudioSettings quiet;
        quiet.backend = "headless";
        media::configure_audio(quiet);
        speech::set_scripted(false);
        speech::clear_script();
        SetRecoHost(nullptr);
        ui::stop_display();
        clock::use_real();
    }
    // The course file and its database (phrase names and transcripts).
    void WriteCourse(const CourseSource& source, const std::vector<speech::Phrase>& dialog) {
        home.folder().write("course/.keep", "");
        write_course_file(source, CString((courseDir + "cours.qv").c_str()));
        auto bytes = speech::packed_course_database("AME10001", "en-US", {{"DIALOG", dialog}});
        home.folder().write("course/ASR32.RES", std::string(bytes.begin(), bytes.end()));
        course = std::make_unique<CBaseCours>(9);
        ASSERT_NE(LoadCourseFileWithRetry(*course, CString((courseDir + "cours.qv").c_str()), 1), 0u);
    }
    void OpenCourse(const CourseSource& source = SmallCourse()) {
        WriteCourse(source, {{"00111", "a cup of tea"},
                             {"00121", "some water"},
                             {"00122", "please"},
                             {"00131", "nothing"},
                             {"00211", "goodbye"}});
        reco = std::make_unique<CReco2>();
        ASSERT_TRUE(reco->Init(&owner));
        ASSERT_TRUE(reco->InitDatabases(course.get(), nullptr));
    }
    // Moves the program clock on in 10 ms steps while the thread's messages
    // run, until `done` or `ms` of program time; gives the engine's thread
    // real time to answer after each step.
    bool RunUntil(const std::function<bool()>& done, uint32_t ms) {
        for (uint32_t t = 0; t <= ms; t += 10) {
            Pump();
            AwaitEngine();
            Pump();
            if (done()) return true;
            clock::advance_ms(10);
            media::audio_pump();
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        Pump();
        return done();
    }
    // The engine hears every block it was handed before the clock moves on,
    // so a loaded machine cannot leave it behind the program's time. An
    // engine that hears none of them for kEngineStallLimit of real time has
    // stopped: the test fails there, saying so, rather than going on with
    // the engine behind the clock.
    void AwaitEngine() {
        if (!reco || !reco->GetRecognizer()) return;
        size_t pending = speech::pending_sample_blocks(reco->GetRecognizer());
        auto since = std::chrono::steady_clock::now();
        while (pending > 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(50));
            const size_t now = speech::pending_sample_blocks(reco->GetRecognizer());
            if (now != pending) {
                pending = now;
                since = std::chrono::steady_clock::now();
            } else if (std::chrono::steady_clock::now() - since > kEngineStallLimit) {
                DWORD state = 0;
                AsrApi().getState(reco->GetRecognizer(), &state);
                ADD_FAILURE() << "the engine stopped hearing: " << pending << " sample blocks not heard, state "
                              << state << "; every thread's stack:\n"
                              << thread_stacks(::getpid());
                return;
            }
        }
    }
    static constexpr auto kEngineStallLimit = std::chrono::minutes(2);
    void Pump() {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    }
    // The headless microphone hears `said` (mono, 11025 Hz) at every
    // recording, after its lead-in.
    void MicrophoneSays(const std::vector<int16_t>& said) {
        std::string wav(44, '\0');
        CReco2::WriteWaveHeader(reinterpret_cast<BYTE*>(wav.data()), static_cast<DWORD>(said.size() * 2));
        wav.append(reinterpret_cast<const char*>(said.data()), said.size() * 2);
        media::AudioSettings audio = media::current_audio_settings();
        audio.microphone = home.folder().write("said.wav", wav).string();
        media::configure_audio(audio);
    }
    bool ResultsArrived() {
        for (int e : owner.events)
            if (e == 0) return true;
        return false;
    }
    std::string Native(const std::string& windows) { return fs::resolve_path(windows.c_str()).native; }

    TempHome home;
    std::string program, data, courseDir, asrPath;
    FolderRecoHost host{asrPath, data, program};
    LoggingOwner owner;
    std::unique_ptr<CBaseCours> course;
    std::unique_ptr<CReco2> reco;
};

}  // namespace kestrova::test
