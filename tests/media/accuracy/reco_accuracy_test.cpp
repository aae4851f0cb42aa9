// End to end through the real decoder: every answer part of the sample
// course, spoken by voices the score curve was not fitted on, with the
// microphone's noise floor, through the headless wave input, the wrapper
// and the engine. Against a question's answer part, the part itself must
// reach the default acceptance level (4) and the question's other parts
// must stay below it.
//
// The measurement is cut into parts of about twenty seconds (one voice, a
// third of the questions), which a parallel ctest spreads over the cores.
// Each part checks that every one of its listenings ran and records its
// counts in a folder of the build tree; the last check sums them and holds
// the rates over all voices to the pass marks.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "platform/speech/sphinx_decoder.h"
#include "tests/media/reco_fixture.h"
#include "tests/platform/speech/spoken_fixtures.h"

namespace kestrova::test {
namespace {

namespace stdfs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
// Under the sanitisers a listening costs ten times as long: the whole
// measurement would take hours of processor time. The rates are asserted by
// the optimised build; here one voice goes through the first two questions
// (one part each) so that the same path is still checked for memory faults.
constexpr bool kMeasureRates = false;
#else
constexpr bool kMeasureRates = true;
#endif

// Pass marks in tenths of a percent. The levels repeat exactly from run to
// run, so the marks leave room only for another build's arithmetic:
// docs/speech-calibration.md gives the rates they stand below.
constexpr int kOwnPassMark = 955;
constexpr int kOtherPassMark = 960;
constexpr int kNearMissPassMark = 900;
constexpr int kLearnerOwnPassMark = 970;
constexpr int kLearnerOtherPassMark = 970;
// The learner voices are judged in three groups of six (every third voice),
// the five held-out voices together: with fewer voices a single extra miss
// would cross the mark, so the check would say more about one voice than
// about the recogniser.
constexpr size_t kLearnerGroups = 3;
// Each voice's questions in three parts of about a third of its listenings.
constexpr int kPartsPerVoice = 3;

const char* const kHeldOut = "HeldOut";
const char* const kLearners = "Learners";

// One part of the measurement: a voice of a set and a third of the questions.
struct Share {
    std::string set;
    size_t voice = 0;
    int part = 0;
};

const std::vector<std::string>& VoicesOf(const std::string& set) {
    return set == kHeldOut ? check_voices() : learner_voices();
}

std::vector<Share> Shares(const char* set) {
    std::vector<Share> all;
    for (size_t v = 0; v < VoicesOf(set).size(); ++v)
        for (int p = 0; p < kPartsPerVoice; ++p) all.push_back({set, v, p});
    return all;
}

// "en-us~fr+f2/s150", part 0: en_us_fr_f2_s150_1of3.
std::string ShareName(const Share& s) {
    std::string name = VoicesOf(s.set)[s.voice];
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name + "_" + std::to_string(s.part + 1) + "of" + std::to_string(kPartsPerVoice);
}

void PrintTo(const Share& s, std::ostream* os) {
    *os << VoicesOf(s.set)[s.voice] << ", part " << s.part + 1 << " of " << kPartsPerVoice;
}

// Where the parts leave their counts (ctest empties it before a run).
stdfs::path CountFile(const Share& s) {
    return stdfs::path(KESTROVA_ACCURACY_COUNTS) / (s.set + "_" + ShareName(s) + ".txt");
}

// The questions of a part: consecutive ones, about a third of the voice's
// listenings each (a question of n answer parts costs n * n of them).
std::vector<WORD> LessonsOfPart(CBaseCours& course, int part) {
    const WORD lessons = course.GetLessonCount();
    std::vector<int> cost(lessons + 1, 0);
    int total = 0;
    for (WORD l = 1; l <= lessons; ++l) {
        int parts = 0;
        for (WORD a = 1; a <= course.GetAnswerCount(l); ++a) parts += course.GetPartCount(l, a);
        cost[l] = parts * parts;
        total += cost[l];
    }
    std::vector<WORD> out;
    int before = 0;
    for (WORD l = 1; l <= lessons; ++l) {
        // The part whose third holds the middle of this question's listenings.
        const int at = total == 0 ? 0 : std::min(kPartsPerVoice - 1, kPartsPerVoice * (2 * before + cost[l]) / (2 * total));
        if (at == part) out.push_back(l);
        before += cost[l];
    }
    return out;
}

// Words two sentences share ("to", "please"): a wrong answer that shares
// wording with the expected one is the near miss a learner makes.
std::string SharedWords(const std::string& a, const std::string& b) {
    const auto wa = speech::dictionary_words(a), wb = speech::dictionary_words(b);
    std::vector<std::string> shared;
    for (const auto& w : wa)
        if (std::find(wb.begin(), wb.end(), w) != wb.end() && std::find(shared.begin(), shared.end(), w) == shared.end())
            shared.push_back(w);
    std::string out;
    for (const auto& w : shared) out += (out.empty() ? "" : " ") + w;
    return out;
}

// Said sentence and expected one that share words: how often the voices
// that said it were accepted anyway.
struct NearMiss {
    std::string said, expected, shared;
    int accepted = 0, heard = 0;
};

// What some listenings gave: own phrases accepted, other sentences kept
// below level 4, and the near misses among the others.
struct Counts {
    int ownTotal = 0, ownAccepted = 0, otherTotal = 0, otherBelow = 0;
    std::vector<NearMiss> near;

    NearMiss* Near(const std::string& said, const std::string& expected, const std::string& shared) {
        for (auto& n : near)
            if (n.said == said && n.expected == expected) return &n;
        near.push_back({said, expected, shared});
        return &near.back();
    }
    void Add(const Counts& c) {
        ownTotal += c.ownTotal;
        ownAccepted += c.ownAccepted;
        otherTotal += c.otherTotal;
        otherBelow += c.otherBelow;
        for (const auto& n : c.near) {
            NearMiss* mine = Near(n.said, n.expected, n.shared);
            mine->accepted += n.accepted;
            mine->heard += n.heard;
        }
    }
    int NearTotal() const {
        int t = 0;
        for (const auto& n : near) t += n.heard;
        return t;
    }
    int NearBelow() const {
        int t = 0;
        for (const auto& n : near) t += n.heard - n.accepted;
        return t;
    }
};

// A count file: tab-separated lines ("own", accepted, total; "other", below,
// total; "near", said, expected, shared words, accepted, heard), written
// whole under a second name and renamed, so that a part stopped half-way
// leaves none.
bool WriteCounts(const stdfs::path& file, const Counts& c) {
    std::error_code ec;
    stdfs::create_directories(file.parent_path(), ec);
    const stdfs::path part = file.string() + ".new";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out << "own\t" << c.ownAccepted << "\t" << c.ownTotal << "\n";
        out << "other\t" << c.otherBelow << "\t" << c.otherTotal << "\n";
        for (const auto& n : c.near)
            out << "near\t" << n.said << "\t" << n.expected << "\t" << n.shared << "\t" << n.accepted << "\t" << n.heard
                << "\n";
        out.close();
        if (!out) return false;
    }
    stdfs::rename(part, file, ec);
    return !ec;
}

bool ReadNumber(const std::string& field, int& out) {
    if (field.empty() || field.size() > 9 ||
        !std::all_of(field.begin(), field.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    out = std::stoi(field);
    return true;
}

// Reads what WriteCounts wrote; anything else (too long, a line of another
// form, counts that do not add up) says why and gives nothing.
std::optional<Counts> ReadCounts(const stdfs::path& file, std::string& why) {
    constexpr std::streamsize kLimit = 1 << 20;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        why = "cannot be read";
        return std::nullopt;
    }
    std::string text(kLimit + 1, '\0');
    in.read(text.data(), kLimit + 1);
    text.resize(static_cast<size_t>(in.gcount()));
    if (text.size() > static_cast<size_t>(kLimit)) {
        why = "is longer than a count file can be";
        return std::nullopt;
    }
    Counts c;
    bool own = false, other = false;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> f;
        std::istringstream fields(line);
        for (std::string x; std::getline(fields, x, '\t');) f.push_back(x);
        if (line.empty() == false && line.back() == '\t') f.emplace_back();
        bool good = false;
        if (f.size() == 3 && (f[0] == "own" || f[0] == "other")) {
            int yes = 0, of = 0;
            good = ReadNumber(f[1], yes) && ReadNumber(f[2], of) && yes <= of;
            if (good && f[0] == "own") c.ownAccepted = yes, c.ownTotal = of, own = true;
            if (good && f[0] == "other") c.otherBelow = yes, c.otherTotal = of, other = true;
        } else if (f.size() == 6 && f[0] == "near") {
            NearMiss n{f[1], f[2], f[3]};
            good = ReadNumber(f[4], n.accepted) && ReadNumber(f[5], n.heard) && n.accepted <= n.heard;
            if (good) c.near.push_back(n);
        }
        if (!good) {
            why = "has a line of no known form: " + line.substr(0, 200);
            return std::nullopt;
        }
    }
    if (!own || !other) {
        why = "lacks its own or its other counts";
        return std::nullopt;
    }
    return c;
}

// The sample course, copied into the test's folder, with a recognition
// database of its answer parts.
class SampleCourseTest : public RecoTest {
protected:
    void SetUp() override {
        Prepare(false);
        sample = std::string(KESTROVA_BINARY_DIR) + "/courses/ANG10001/cours.qv";
    }
    bool Ready() {
        return speech::model_installed(speech::english_model()) && speech_tools_present() && stdfs::exists(sample);
    }
    void LoadSampleCourse() {
        home.folder().write("course/.keep", "");
        stdfs::copy_file(sample, Native(courseDir + "cours.qv"));
        course = std::make_unique<CBaseCours>(9);
        ASSERT_NE(LoadCourseFileWithRetry(*course, CString((courseDir + "cours.qv").c_str()), 1), 0u);
    }
    std::string sample;
};

class RecoAccuracy : public SampleCourseTest, public ::testing::WithParamInterface<Share> {
protected:
    void OpenSampleCourse() {
        LoadSampleCourse();
        if (HasFatalFailure()) return;
        std::vector<speech::Phrase> dialog;
        for (WORD l = 1; l <= course->GetLessonCount(); ++l)
            for (WORD a = 1; a <= course->GetAnswerCount(l); ++a)
                for (WORD p = 1; p <= course->GetPartCount(l, a); ++p)
                    dialog.push_back({static_cast<LPCSTR>(course->GetVocabularyPath(l, a, p, 0)),
                                      static_cast<LPCSTR>(course->GetPartText(l, a, p))});
        auto bytes = speech::packed_course_database(static_cast<LPCSTR>(course->GetCourseId()), "en-US",
                                                    {{"DIALOG", dialog}});
        ASSERT_FALSE(bytes.empty());
        home.folder().write("course/ASR32.RES", std::string(bytes.begin(), bytes.end()));
        reco = std::make_unique<CReco2>();
        ASSERT_TRUE(reco->Init(&owner));
        ASSERT_TRUE(reco->InitDatabases(course.get(), nullptr))
            << "status " << reco->GetStatus() << ", kind " << int(course->GetRecoKind()) << ", id "
            << static_cast<LPCSTR>(course->GetCourseId()) << ", errors " << owner.errors.size()
            << (owner.errors.empty() ? 0u : owner.errors[0]);
    }
    // The microphone says the text next.
    void Say(const std::string& text, const std::string& voice) {
        auto samples = spoken(text, voice, 11025);
        ASSERT_FALSE(samples.empty());
        std::string wav(44, '\0');
        CReco2::WriteWaveHeader(reinterpret_cast<BYTE*>(wav.data()), static_cast<DWORD>(samples.size() * 2));
        wav.append(reinterpret_cast<const char*>(samples.data()), samples.size() * 2);
        media::AudioSettings audio = media::current_audio_settings();
        audio.microphone = home.folder().write("said.wav", wav).string();
        audio.lead_in_ms = 1000;
        media::configure_audio(audio);
    }
    // One listening: the level of the result (0 for none). The clock moves
    // only while the engine listens and has heard every sample it was
    // given, so neither the cut nor the result depends on how fast this
    // machine is.
    //
    // While the engine works (blocks not heard yet, or decoding) the clock
    // waits in real time. When nothing moves for kStallLimit of real time
    // (its state, the blocks it has not heard, what it told the owner), the
    // listening ends and `stalled` says where it stopped.
    int Listen(WORD& phrase) {
        owner.events.clear();
        owner.errors.clear();
        stalled.clear();
        if (!reco->StartDialogueRecognition(nullptr, 4, "")) return -1;
        struct Progress {
            DWORD state;
            size_t pending;
            size_t events;
            bool operator==(const Progress&) const = default;
        };
        const Progress moved{~DWORD{0}, 0, 0};  // no engine state: the clock just moved
        Progress last = moved;
        auto since = std::chrono::steady_clock::now();
        for (uint32_t t = 0; t < 10000 && !ResultsArrived() && owner.errors.empty();) {
            Pump();
            DWORD state = 0;
            AsrApi().getState(reco->GetRecognizer(), &state);
            const size_t pending = speech::pending_sample_blocks(reco->GetRecognizer());
            if ((state == speech::kStateListening || state == speech::kStateSpeech) && pending == 0) {
                clock::advance_ms(10);
                // Every buffer the wave input filled is posted before the
                // next step: the device never runs out of buffers.
                media::audio_pump();
                t += 10;
                last = moved;
                continue;
            }
            const Progress now{state, pending, owner.events.size()};
            if (now != last) {
                last = now;
                since = std::chrono::steady_clock::now();
            } else if (std::chrono::steady_clock::now() - since > kStallLimit) {
                stalled = "the recogniser stopped moving after " + std::to_string(t) + " ms of listening: state " +
                          std::to_string(state) + ", " + std::to_string(pending) + " sample blocks not heard, " +
                          std::to_string(owner.events.size()) + " notifications, no result; every thread's stack:\n" +
                          thread_stacks(::getpid());
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        Pump();
        reco->FinReco();
        for (DWORD e : owner.errors) std::printf("ERROR\t%08x\n", e);
        phrase = 0;
        return ResultsArrived() ? reco->GetResult(phrase) : 0;
    }
    // Every answer part of the given questions said by the voice against
    // each answer part of its question; prints a line per listening. Counts
    // nothing once a listening failed.
    Counts Measure(const std::string& voice, const std::vector<WORD>& lessons);
    static constexpr auto kStallLimit = std::chrono::minutes(2);
    std::string stalled;
};

Counts RecoAccuracy::Measure(const std::string& voice, const std::vector<WORD>& lessons) {
    Counts r;
    CBaseCours& course = *this->course;
    for (WORD l : lessons) {
        std::vector<std::pair<WORD, WORD>> parts;
        for (WORD a = 1; a <= course.GetAnswerCount(l); ++a)
            for (WORD p = 1; p <= course.GetPartCount(l, a); ++p) parts.emplace_back(a, p);
        for (auto [a, p] : parts) {
            EXPECT_TRUE(reco->PrepareQuestion(l));
            EXPECT_TRUE(reco->PrepareAnswerPart(a, p));
            for (auto [sa, sp] : parts) {
                Say(static_cast<LPCSTR>(course.GetPartText(l, sa, sp)), voice);
                WORD phrase = 0;
                const int level = Listen(phrase);
                EXPECT_TRUE(stalled.empty()) << stalled;
                EXPECT_GE(level, 0) << "the listening did not start";
                EXPECT_TRUE(owner.errors.empty()) << "engine error " << std::hex << owner.errors[0];
                if (!stalled.empty() || level < 0 || !owner.errors.empty()) return {};
                const bool own = sa == a && sp == p;
                const bool accepted = phrase == 1 && level >= 4;
                std::printf("ACC\t%s\t%u\t%u%u\t%u%u\t%s\t%u\t%d\n", voice.c_str(), l, a, p, sa, sp,
                            own ? "own" : "other", phrase, level);
                (own ? r.ownTotal : r.otherTotal) += 1;
                if (own && accepted) ++r.ownAccepted;
                if (!own && !accepted) ++r.otherBelow;
                if (!own) {
                    const std::string said = static_cast<LPCSTR>(course.GetPartText(l, sa, sp));
                    const std::string expected = static_cast<LPCSTR>(course.GetPartText(l, a, p));
                    if (const std::string shared = SharedWords(said, expected); !shared.empty()) {
                        NearMiss* n = r.Near(said, expected, shared);
                        ++n->heard;
                        n->accepted += accepted ? 1 : 0;
                    }
                }
            }
        }
    }
    std::printf("PART\t%s\town %d/%d\tother below %d/%d\n", voice.c_str(), r.ownAccepted, r.ownTotal, r.otherBelow,
                r.otherTotal);
    return r;
}

TEST_P(RecoAccuracy, ReachTheirOwnPhraseAndNotTheOthers) {
    const Share& share = GetParam();
    if (!kMeasureRates && (share.set != kHeldOut || share.voice != 0 || share.part > 1))
        GTEST_SKIP() << "the sanitiser build checks the first two questions of one held-out voice";
    // KESTROVA_ACCURACY_VOICES=quick: three of the held-out voices, when measuring by hand.
    if (const char* v = std::getenv("KESTROVA_ACCURACY_VOICES"); v && std::string(v) == "quick" && share.set == kHeldOut &&
        share.voice >= 3)
        GTEST_SKIP() << "KESTROVA_ACCURACY_VOICES=quick";
    if (!Ready()) GTEST_SKIP() << "speech model, espeak-ng/sox or the built sample course missing";
    OpenSampleCourse();
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<WORD> lessons =
        kMeasureRates ? LessonsOfPart(*course, share.part) : std::vector<WORD>{static_cast<WORD>(share.part + 1)};
    ASSERT_FALSE(lessons.empty()) << "part " << share.part << " has no question";
    const Counts c = Measure(VoicesOf(share.set)[share.voice], lessons);
    ASSERT_GT(c.ownTotal, 0);
    ASSERT_GT(c.otherTotal, 0);
    if (!kMeasureRates || HasFailure()) return;
    EXPECT_TRUE(WriteCounts(CountFile(share), c)) << "cannot write " << CountFile(share);
}

std::string NameOf(const ::testing::TestParamInfo<Share>& info) { return ShareName(info.param); }
INSTANTIATE_TEST_SUITE_P(HeldOut, RecoAccuracy, ::testing::ValuesIn(Shares(kHeldOut)), NameOf);
INSTANTIATE_TEST_SUITE_P(Learners, RecoAccuracy, ::testing::ValuesIn(Shares(kLearners)), NameOf);

// The sums of the parts' counts against the pass marks, with the table of
// near misses; each voice must have been heard on every answer part of the
// course (no question left out or counted twice by the cut).
class RecoAccuracyRates : public SampleCourseTest {
protected:
    void Judge(const std::string& what, const Counts& r, int ownMark, int otherMark) {
        std::printf("TOTAL\t%s\town %d/%d\tother below %d/%d\n", what.c_str(), r.ownAccepted, r.ownTotal,
                    r.otherBelow, r.otherTotal);
        std::printf("NEAR MISS\tsaid\texpected\tshared words\taccepted\n");
        for (const auto& n : r.near)
            std::printf("NEAR MISS\t%s\t%s\t%s\t%d/%d\n", n.said.c_str(), n.expected.c_str(), n.shared.c_str(),
                        n.accepted, n.heard);
        std::printf("NEAR MISS\tall pairs\tbelow level 4 %d/%d\n", r.NearBelow(), r.NearTotal());
        ASSERT_GT(r.ownTotal, 0) << what;
        EXPECT_GE(r.ownAccepted * 1000, r.ownTotal * ownMark) << what;
        EXPECT_GE(r.otherBelow * 1000, r.otherTotal * otherMark) << what;
        EXPECT_GE(r.NearBelow() * 1000, r.NearTotal() * kNearMissPassMark) << what;
    }
};

TEST_F(RecoAccuracyRates, OverAllVoicesStayAboveThePassMarks) {
    if (!kMeasureRates) GTEST_SKIP() << "the sanitiser build measures no rates";
    std::map<std::string, std::vector<Counts>> voices;  // set, then voice index
    std::vector<std::string> missing;
    size_t found = 0;
    for (const char* set : {kHeldOut, kLearners}) {
        voices[set].resize(VoicesOf(set).size());
        for (const Share& s : Shares(set)) {
            if (!stdfs::exists(CountFile(s))) {
                missing.push_back(s.set + "/" + ShareName(s));
                continue;
            }
            std::string why;
            const auto c = ReadCounts(CountFile(s), why);
            if (!c) {
                ADD_FAILURE() << CountFile(s) << " " << why;
                continue;
            }
            voices[set][s.voice].Add(*c);
            ++found;
        }
    }
    ASSERT_FALSE(HasFailure());
    if (found == 0) GTEST_SKIP() << "no part of the measurement left its counts";
    if (!missing.empty()) {
        std::string list;
        for (const auto& m : missing) list += " " + m;
        GTEST_SKIP() << found << " parts left their counts, the rates are judged when every part did; missing:"
                     << list;
    }
    // Every voice heard every answer part against each part of its question.
    if (!Ready()) GTEST_SKIP() << "the built sample course is missing";
    LoadSampleCourse();
    ASSERT_FALSE(HasFatalFailure());
    int own = 0, other = 0;
    for (WORD l = 1; l <= course->GetLessonCount(); ++l) {
        int parts = 0;
        for (WORD a = 1; a <= course->GetAnswerCount(l); ++a) parts += course->GetPartCount(l, a);
        own += parts;
        other += parts * (parts - 1);
    }
    for (const char* set : {kHeldOut, kLearners})
        for (size_t v = 0; v < VoicesOf(set).size(); ++v) {
            const Counts& c = voices[set][v];
            std::printf("VOICE\t%s\town %d/%d\tother below %d/%d\n", VoicesOf(set)[v].c_str(), c.ownAccepted,
                        c.ownTotal, c.otherBelow, c.otherTotal);
            EXPECT_EQ(c.ownTotal, own) << VoicesOf(set)[v];
            EXPECT_EQ(c.otherTotal, other) << VoicesOf(set)[v];
        }
    Counts heldOut;
    for (const Counts& c : voices[kHeldOut]) heldOut.Add(c);
    Judge("the five held-out voices", heldOut, kOwnPassMark, kOtherPassMark);
    for (size_t g = 0; g < kLearnerGroups; ++g) {
        Counts group;
        for (size_t v = g; v < voices[kLearners].size(); v += kLearnerGroups) group.Add(voices[kLearners][v]);
        Judge("learner voices, group " + std::to_string(g + 1) + " of " + std::to_string(kLearnerGroups), group,
              kLearnerOwnPassMark, kLearnerOtherPassMark);
    }
}

// The count files are the only channel between the parts and the sums: what
// a part wrote reads back the same, and a damaged or foreign file is refused
// with a reason rather than summed.
TEST(RecoAccuracyCounts, ReadBackWhatWasWrittenAndRefuseAnythingElse) {
    TempFolder dir;
    Counts c;
    c.ownTotal = 13, c.ownAccepted = 12, c.otherTotal = 24, c.otherBelow = 23;
    c.near = {{"To take away, please.", "To eat in, please.", "to please", 1, 1}, {"A cup of tea,", "", "a", 0, 2}};
    ASSERT_TRUE(WriteCounts(dir.path() / "sub" / "c.txt", c));
    std::string why;
    const auto back = ReadCounts(dir.path() / "sub" / "c.txt", why);
    ASSERT_TRUE(back) << why;
    EXPECT_EQ(back->ownAccepted, 12);
    EXPECT_EQ(back->ownTotal, 13);
    EXPECT_EQ(back->otherBelow, 23);
    EXPECT_EQ(back->otherTotal, 24);
    ASSERT_EQ(back->near.size(), 2u);
    EXPECT_EQ(back->near[0].said, "To take away, please.");
    EXPECT_EQ(back->near[1].expected, "");
    EXPECT_EQ(back->NearTotal(), 3);
    EXPECT_EQ(back->NearBelow(), 2);
    EXPECT_FALSE(stdfs::exists(dir.path() / "sub" / "c.txt.new"));

    const struct {
        const char* what;
        std::string text;
    } bad[] = {
        {"empty", ""},
        {"no other line", "own\t1\t2\n"},
        {"more accepted than heard", "own\t3\t2\nother\t1\t2\n"},
        {"a negative count", "own\t-1\t2\nother\t1\t2\n"},
        {"a count too large to hold", "own\t1\t99999999999\nother\t1\t2\n"},
        {"a short near line", "own\t1\t2\nother\t1\t2\nnear\ta\tb\t1\t1\n"},
        {"an unknown line", "own\t1\t2\nother\t1\t2\nVOICE\ten\n"},
        {"binary bytes", std::string("own\t1\t2\nother\t1\t2\n\0\xff", 20)},
        {"longer than a count file", std::string((1 << 20) + 10, 'x')},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.what);
        const auto file = dir.write("bad.txt", b.text);
        std::string reason;
        EXPECT_FALSE(ReadCounts(file, reason));
        EXPECT_FALSE(reason.empty());
    }
    std::string reason;
    EXPECT_FALSE(ReadCounts(dir.path() / "none.txt", reason));
}

}  // namespace
}  // namespace kestrova::test
