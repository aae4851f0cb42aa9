// The seams start-up fills.
#include "app/hosts.h"

#include "app/app.h"
#include "app/close_requests.h"
#include "app/tutor.h"
#include "core/config/context.h"
#include "core/config/course_config.h"
#include "core/config/settings.h"
#include "core/config/video_drivers.h"
#include "core/course/course_file.h"
#include "core/course/course_summary.h"
#include "core/course/exercise_catalogue.h"
#include "core/course/glossary.h"
#include "core/session/session_host.h"
#include "display/screens/display_host.h"
#include "display/widgets/information.h"
#include "media/exos.h"
#include "media/glossary_sounds.h"
#include "media/mixer_state.h"
#include "media/wave_waits.h"
#include "platform/base/byte_order.h"
#include "platform/resources/resource.h"
#include "platform/ui/cursor.h"
#include "reference/dictionary.h"
#include "reference/help_screen.h"
#include "reference/help_viewer.h"
#include "reference/reference_host.h"
#include "tracking/catalogue_host.h"
#include "tracking/name_dialog.h"

namespace kestrova::app {

namespace {

// Gives the lower layers their answers from the application without their knowing its class. Each
// small host implements an interface declared elsewhere and forwards to the application, the
// settings or the glossary, looking the value up at each call so that a change of course shows at
// once. ApplicationHosts holds one of each; Install hands their addresses to the layers and
// Uninstall takes them back. The application must outlive the hosts, and Uninstall has to run
// before they are destroyed. Cursor decoding is the one host with real work of its own.
class AppTrackingHost : public CatalogueTrackingHost {
public:
    explicit AppTrackingHost(CPravettoApp& app) : m_app(app) {}
    CString GetWritableFolder() override { return g_Parametres.GetWritableFolder(); }
    int GetProfileInt(LPCSTR section, LPCSTR entry, int defaultValue) override {
        return g_Parametres.GetProfileInt(section, entry, defaultValue);
    }
    void WriteProfileInt(LPCSTR section, LPCSTR entry, int value) override {
        g_Parametres.WriteProfileInt(section, entry, value);
    }
    CString GetSentenceText(WORD sentence) override {
        // The course file is null until a course is opened and after a failed opening, so the
        // queries about it answer with empty text or zero.
        return m_app.CurrentCourseFile ? m_app.CurrentCourseFile->GetSentenceText(sentence) : CString();
    }
    CString GetLessonTitle(WORD lesson) override {
        return m_app.CurrentCourseFile ? m_app.CurrentCourseFile->GetLessonTitle(lesson) : CString();
    }
    CString GetGlossaryWord(WORD word) override { return g_Glossaire.GetMotText(word); }
    UINT GetQuestionCount() override {
        return m_app.CurrentCourseFile ? m_app.CurrentCourseFile->GetEffectiveLessonCount() : 0;
    }
    UINT GetSentenceCount() override {
        if (!m_app.CurrentCourseFile) return 0;
        UINT total = 0;
        const WORD lessons = m_app.CurrentCourseFile->GetLessonCount();
        // Lessons are numbered from 1, so the last number is included. Three lessons of 10, 12 and
        // 8 sentences give 30. This runs over the plain lesson count, while GetQuestionCount
        // returns the effective one.
        for (WORD lesson = 1; lesson <= lessons; ++lesson) total += m_app.CurrentCourseFile->GetSentenceCount(lesson);
        return total;
    }
    UINT GetGlossaryWordCount() override { return static_cast<UINT>(g_Glossaire.m_words.size()); }
    CSuiviEleve* GetStudentRecord() override { return m_app.m_pSuiviEleve; }
    CSuiviDialogue* GetDialogueRecord() override { return m_app.m_pSuiviDialogue; }
    CSuiviPrononciation* GetPronunciationRecord() override { return m_app.m_pSuiviPrononciation; }
    INT_PTR RunNameDialog(const CString& usersFolder, BOOL obligatory, CString& trackingFolder,
                          CString& folderName) override {
        // The leading colons are needed: without them the name would find this method again and
        // recurse without end.
        return ::RunNameDialog(usersFolder, obligatory, trackingFolder, folderName);
    }
    // Written with its full namespace for the same reason: the bare name would be this method
    // itself.
    unsigned CloseRequests() override { return kestrova::app::CloseRequests(); }

private:
    CPravettoApp& m_app;
};

class AppDisplayHost : public DisplayHost {
public:
    explicit AppDisplayHost(CPravettoApp& app) : m_app(app) {}
    BOOL HasCurrentCourse() override { return m_app.m_pCurrentCourse != nullptr; }
    CString GetCurrentCourseTitle() override {
        return m_app.m_pCurrentCourse ? m_app.m_pCurrentCourse->GetTitle() : CString();
    }
    BOOL HasSeveralHomeImages() override { return m_app.HasSeveralHomeImages(); }
    BOOL HasVideo() override { return m_app.HasVideo(); }
    void StopSplash() override { m_app.StopSplash(); }
    void StartSplash(BOOL wanted) override { m_app.StartSplash(wanted); }
    BYTE GetCourseCharset() override { return m_app.m_nCourseCharset; }
    BOOL IsCatalogueLoaded() override {
        // The list object can exist before any catalogue is read, so its folder name is what shows
        // that one is loaded.
        return m_app.m_pListeExercice && !m_app.m_pListeExercice->GetFolder().IsEmpty();
    }
    int CountExercises(int state, int type, const CContexte* context, BOOL useHighest) override {
        if (!m_app.m_pListeExercice) return 0;
        // The recognition setting is added here, so the display layer does not have to know of it.
        return m_app.m_pListeExercice->CountExercises(state, type, context, g_Parametres.RecoEnable, useHighest);
    }
    int GetGlossaryWordCount() override { return static_cast<int>(g_Glossaire.m_words.size()); }

private:
    CPravettoApp& m_app;
};

}  // namespace

// The current course's title and language, for the title codes.
class AppCourseHost : public CurrentCourseHost {
public:
    explicit AppCourseHost(CPravettoApp& app) : m_app(app) {}
    std::optional<CurrentCourseTexts> CurrentCourse() override {
        // No course gives an empty optional, which the caller can tell apart from a course with an
        // empty title.
        if (!m_app.m_pCurrentCourse) return std::nullopt;
        return CurrentCourseTexts{m_app.m_pCurrentCourse->GetTitle(), m_app.m_pCurrentCourse->GetLanguage()};
    }

private:
    CPravettoApp& m_app;
};

// The feedback sounds' switches and the mixer's values come from the settings.
class AppExosHost : public ExosSettingsHost {
public:
    BOOL GetProfileBool(LPCSTR section, LPCSTR key, BOOL def) override {
        return g_Parametres.GetProfileBool(section, key, def);
    }
};

class AppMixerHost : public MixerHost {
public:
    // 8 is the volume while none has been stored.
    int GetVolume() override { return g_Parametres.GetProfileInt("MAIN", "Volume", 8); }
    // Only stores the value in the settings; setting the device is not done here.
    void SetVolume(int volume) override { g_Parametres.WriteProfileInt("MAIN", "Volume", volume); }
    BOOL LineInEnable() override { return g_Parametres.GetProfileBool("PRO", "MixerLineInEnable", FALSE); }
};

// LoadCursor's resource cursors (the program's hand, 140, and those of the
// interface libraries), from the modules' cursor groups: the picture's XOR
// bits give the colour where the AND mask is clear; where it is set the
// screen shows through (an XOR colour there would invert the screen, which
// the backends cannot: it is drawn opaque).
class ResourceCursorHost : public ui::CursorResourceHost {
public:
    // On false the image is left as it was, both when the resource is not found and when it cannot
    // be decoded.
    bool LoadCursorResource(HINSTANCE instance, LPCSTR name, ui::CursorImage& out) override {
        const auto cursor = find_cursor_resource(instance, name);
        if (!cursor) return false;
        return Decode(*cursor, out);
    }

    // Reads a bitmap header, a colour table, the colour rows and then the mask rows, in that
    // order. Everything is checked before out is touched, so a refused cursor leaves no
    // half-filled image.
    static bool Decode(const CursorResource& cursor, ui::CursorImage& out) {
        const std::vector<uint8_t>& dib = cursor.dib;
        // The fixed header is 40 bytes long, and the reads below reach up to byte 35 of it.
        if (dib.size() < 40) return false;
        const uint32_t headerSize = load_le32(dib.data());
        const int width = static_cast<int32_t>(load_le32(dib.data() + 4));
        // The stored height counts colour rows and mask rows together: 64 means a cursor 32 pixels
        // high.
        const int height = static_cast<int32_t>(load_le32(dib.data() + 8)) / 2;
        const int bits = load_le16(dib.data() + 14);
        const uint32_t compression = load_le32(dib.data() + 16);
        uint32_t colours = load_le32(dib.data() + 32);
        // The bounds also keep the size calculations below small. A negative height, which would
        // mean rows stored top down, is refused, and so is compressed data.
        if (headerSize < 40 || headerSize > dib.size() || width <= 0 || height <= 0 || width > 256 || height > 256 ||
            compression != 0)
            return false;
        if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return false;
        // Zero in the header means a full table, so 4 bits give 16 entries. A count above what the
        // depth can index is cut to that full size.
        if (bits <= 8 && (colours == 0 || colours > (1u << bits))) colours = 1u << bits;
        // 24 and 32 bits carry the colour in the pixel itself, so the rows are taken to start
        // right after the header.
        if (bits > 8) colours = 0;
        const size_t table = headerSize;
        const size_t xorStart = table + 4 * static_cast<size_t>(colours);
        // Rows are padded to whole groups of 4 bytes. For 32x32 at 4 bits with a 40-byte header
        // and 16 colours, the colour rows start at 104 with 16 bytes each, the mask rows start at
        // 616 with 4 bytes each, and the data must reach 744.
        const size_t xorStride = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
        const size_t andStride = ((static_cast<size_t>(width) + 31) / 32) * 4;
        const size_t andStart = xorStart + xorStride * height;
        // One check of the end covers every row read below, as the mask rows come last.
        if (andStart + andStride * height > dib.size()) return false;
        out.width = width;
        out.height = height;
        out.hot_x = cursor.hotspot_x;
        out.hot_y = cursor.hotspot_y;
        // All pixels begin fully transparent, so the loop only writes those that show.
        out.pixels.assign(static_cast<size_t>(width) * height, 0);
        for (int y = 0; y < height; ++y) {
            // DIB rows run bottom up.
            const uint8_t* xorRow = dib.data() + xorStart + xorStride * (height - 1 - y);
            const uint8_t* andRow = dib.data() + andStart + andStride * (height - 1 - y);
            for (int x = 0; x < width; ++x) {
                // The leftmost pixel is the highest bit of its byte: x = 10 is byte 1, shifted by
                // 5.
                const bool clear = ((andRow[x / 8] >> (7 - x % 8)) & 1) == 0;
                uint32_t rgb = 0;
                if (bits <= 8) {
                    const int perByte = 8 / bits;
                    // Packed pixels also run from the high bits down. At 4 bits, x = 0 shifts by 4
                    // and x = 1 by 0.
                    const int shift = 8 - bits * (x % perByte + 1);
                    const uint32_t index = (xorRow[x / perByte] >> shift) & ((1u << bits) - 1);
                    // A short table may have fewer entries than the pixel can name. Such a pixel
                    // stays transparent, since reading on would take row data for a colour.
                    if (index >= colours) continue;
                    const uint8_t* quad = dib.data() + table + 4 * index;
                    // Table entries are stored blue, green, red, and are turned round here to red,
                    // green, blue.
                    rgb = (uint32_t{quad[2]} << 16) | (uint32_t{quad[1]} << 8) | quad[0];
                } else {
                    // At 32 bits the fourth byte is not used; whether the pixel shows is decided
                    // by the mask and the colour.
                    const uint8_t* p = xorRow + static_cast<size_t>(x) * (bits / 8);
                    rgb = (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
                }
                // Black under a set mask bit stays transparent, while white under a set bit
                // becomes 0xFFFFFFFF. The top byte is the opacity.
                if (clear || rgb != 0) out.pixels[static_cast<size_t>(y) * width + x] = 0xFF000000u | rgb;
            }
        }
        return true;
    }
};

// The reference screens' tutor button and the current course's languages
// (the student's, from the interface language library, and the one taught).
class AppReferenceHost : public reference::ReferenceHost {
public:
    explicit AppReferenceHost(CPravettoApp& app) : m_app(app) {}
    // The global function, not this method, which has the same name. Its BOOL is turned into a
    // bool.
    bool IsTutorPresent() override { return ::IsTutorPresent() != FALSE; }
    void LaunchTutor() override { ::LaunchTutor(); }
    bool CourseLanguages(unsigned char& first, unsigned char& second) override {
        // Without an open course file both outputs are left untouched, so the caller must look at
        // the result first.
        if (!m_app.CurrentCourseFile) return false;
        first = m_app.m_nInterfaceLanguage;
        second = m_app.m_nCourseLanguage;
        return true;
    }

private:
    CPravettoApp& m_app;
};

// What the screens reach of the application: its course, records, sounds
// and cursors (core/session/session_host.h).
class AppSessionHost : public session::SessionHost {
public:
    explicit AppSessionHost(CPravettoApp& app) : m_app(app) {}
    // This pointer and the language course are deleted when ChooseCourse runs, so fetch them again
    // after a change of course and do not keep them.
    CBaseCours* CurrentCourseFile() override { return m_app.CurrentCourseFile; }
    CBaseCours* LanguageCourse() override { return m_app.m_pLanguageCourse; }
    CCoursLst* Courses() override { return &m_app.m_courses; }
    CResumeCours* CurrentCourse() override { return m_app.m_pCurrentCourse; }
    // Only sets the choice; the course's files are opened by ChooseCourse afterwards.
    void SetCurrentCourse(CResumeCours* course) override { m_app.m_pCurrentCourse = course; }
    void LoadCourses() override { m_app.LoadCourses(); }
    void ChooseCourse(HWND notifyWindow) override { m_app.ChooseCourse(notifyWindow); }
    void OpenCourseTracking() override { m_app.OpenCourseTracking(); }
    CExos* Exos() override { return &m_app.m_exos; }
    CBruit* Noise() override { return m_app.m_pBruit; }
    CSuiviEleve* StudentRecord() override { return m_app.m_pSuiviEleve; }
    CListeExercice* ExerciseCatalogue() override { return m_app.m_pListeExercice; }
    // Returned by reference, so a screen that assigns to it changes the application's own field.
    // The same holds for the full-screen flag.
    int& CursorKind() override { return m_app.m_nCursorKind; }
    BYTE& FullScreenVideo() override { return m_app.m_bFullScreenVideo; }
    HCURSOR ProgramCursor() override { return m_app.m_hProgramCursor; }
    HCURSOR ResizeCursor() override { return m_app.m_hResizeCursor; }

private:
    CPravettoApp& m_app;
};

struct ApplicationHosts::Impl {
    // The hosts are built from the parameter and not from the member of the same name, which is
    // declared last and not yet set at that point.
    explicit Impl(CPravettoApp& app)
        : tracking(app), display(app), course(app), reference(app), session(app), app(app) {}
    AppTrackingHost tracking;
    AppDisplayHost display;
    AppCourseHost course;
    AppExosHost exos;
    AppMixerHost mixer;
    AppReferenceHost reference;
    AppSessionHost session;
    ResourceCursorHost cursors;
    reference::HelpViewer help;
    CPravettoApp& app;
};

ApplicationHosts::ApplicationHosts(CPravettoApp& app) : m_impl(std::make_unique<Impl>(app)) {}
// Defined here, where Impl is a complete type, because the unique_ptr needs that to delete it.
ApplicationHosts::~ApplicationHosts() = default;

// Call it once the settings are loaded: the wave wait switches are copied from them here, while
// the hosts read their settings at each call.
void ApplicationHosts::Install() {
    ui::SetCursorResourceHost(&m_impl->cursors);
    SetTrackingHost(&m_impl->tracking);
    SetDisplayHost(&m_impl->display);
    SetCurrentCourseHost(&m_impl->course);
    kestrova::set_wave_wait_switches(g_Parametres.WaitOut != 0, g_Parametres.WaitIn != 0);
    SetExosSettingsHost(&m_impl->exos);
    SetMixerHost(&m_impl->mixer);
    InstallGlossarySounds();
    reference::SetReferenceHost(&m_impl->reference);
    session::SetSessionHost(&m_impl->session);
    // Set before the help viewer is handed over, so that it is ready when the first request for
    // help comes.
    m_impl->help.UseWindows(true);
    afx::SetHelpHost(&m_impl->help);
    CInformation::UseInformationBoxes();
    // The video devices the program provides are listed where the video
    // players look for them (values already there are kept).
    SeedVideoDeviceKeys();
}

// Takes back the pointers to the hosts, which would otherwise dangle after destruction. The wave
// wait switches, glossary sounds and video keys involve no host object and stay as they are.
void ApplicationHosts::Uninstall() {
    ui::SetCursorResourceHost(nullptr);
    SetTrackingHost(nullptr);
    SetDisplayHost(nullptr);
    SetCurrentCourseHost(nullptr);
    SetExosSettingsHost(nullptr);
    SetMixerHost(nullptr);
    reference::SetReferenceHost(nullptr);
    session::SetSessionHost(nullptr);
    afx::SetHelpHost(nullptr);
    kestrova::set_message_box_shower(kestrova::MessageBoxRequest::Source::information, nullptr);
}

// The catalogue can come after Install, because the installed tracking host is the very object
// changed here.
void ApplicationHosts::SetCatalogue(CListeExercice* catalogue) { m_impl->tracking.SetCatalogue(catalogue); }

BOOL CanPractisePronunciation(const CContexte* context) {
    if (!context) return FALSE;
    // A pronunciation context asking for the choice screen.
    if (const auto* pronon = dynamic_cast<const CContextePronon*>(context); pronon && pronon->m_dwSecond) return FALSE;
    if (context->GetFlag() || context->IsLocution() || context->IsType10Item()) return TRUE;
    // Whatever is not let through above depends on the glossary having its word available.
    return g_Glossaire.IsWordAvailable(context, nullptr);
}
// The leading colons reach the global function; inside this namespace the bare name would call
// itself.
BOOL IsMarketingAvailable() { return ::IsMarketingAvailable(); }
void UnloadDictionary() { ::UnloadDictionary(); }

}  // namespace kestrova::app
