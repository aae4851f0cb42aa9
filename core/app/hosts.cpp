// The seams start-up fills.
#include "core/app/hosts.h"

#include "core/app/app.h"
#include "core/config/context.h"
#include "core/config/course_config.h"
#include "core/config/settings.h"
#include "core/config/video_drivers.h"
#include "core/course/course_file.h"
#include "core/course/course_summary.h"
#include "core/course/exercise_catalogue.h"
#include "core/course/glossary.h"
#include "display/screens/display_host.h"
#include "display/widgets/information.h"
#include "media/exos.h"
#include "media/glossary_sounds.h"
#include "media/mixer_state.h"
#include "media/wave_waits.h"
#include "core/app/tutor.h"
#include "reference/dictionary.h"
#include "reference/help_screen.h"
#include "reference/help_viewer.h"
#include "reference/reference_host.h"
#include "tracking/catalogue_host.h"
#include "tracking/name_dialog.h"

namespace kestrova::app {

namespace {

// Answers the tracking code's questions from the application, the settings and the glossary. It
// keeps a reference to the application and reads its members at each call, so a course opened or
// closed after Install is seen without registering again.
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
        // With no course file open the text is empty; callers get no other sign that the course is
        // absent.
        return m_app.CurrentCourseFile ? m_app.CurrentCourseFile->GetSentenceText(sentence) : CString();
    }
    CString GetLessonTitle(WORD lesson) override {
        return m_app.CurrentCourseFile ? m_app.CurrentCourseFile->GetLessonTitle(lesson) : CString();
    }
    CString GetGlossaryWord(WORD word) override { return g_Glossaire.GetMotText(word); }
    UINT GetQuestionCount() override {
        // The question count is the course's effective lesson count, whereas GetSentenceCount
        // below goes through the plain GetLessonCount. The two must not be swapped.
        return m_app.CurrentCourseFile ? m_app.CurrentCourseFile->GetEffectiveLessonCount() : 0;
    }
    UINT GetSentenceCount() override {
        if (!m_app.CurrentCourseFile) return 0;
        UINT total = 0;
        const WORD lessons = m_app.CurrentCourseFile->GetLessonCount();
        // Lessons are numbered from 1 and the last one is included: three lessons of 10, 12 and 8
        // sentences give 30.
        for (WORD lesson = 1; lesson <= lessons; ++lesson) total += m_app.CurrentCourseFile->GetSentenceCount(lesson);
        return total;
    }
    UINT GetGlossaryWordCount() override { return static_cast<UINT>(g_Glossaire.m_words.size()); }
    // This and the next two methods pass on the application's own pointers as they stand, null
    // included, and ownership stays with the application.
    CSuiviEleve* GetStudentRecord() override { return m_app.m_pSuiviEleve; }
    CSuiviDialogue* GetDialogueRecord() override { return m_app.m_pSuiviDialogue; }
    CSuiviPrononciation* GetPronunciationRecord() override { return m_app.m_pSuiviPrononciation; }
    INT_PTR RunNameDialog(const CString& usersFolder, BOOL obligatory, CString& trackingFolder,
                          CString& folderName) override {
        // The leading :: is needed: without it the name would resolve to this method, which would
        // call itself without end.
        return ::RunNameDialog(usersFolder, obligatory, trackingFolder, folderName);
    }

private:
    CPravettoApp& m_app;
};

// Gives the screens their view of the application. As with the tracking host, nothing is cached,
// so the answers follow the application's present state.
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
        // A list object alone is not enough: the catalogue counts as loaded only once the list
        // also has a folder.
        return m_app.m_pListeExercice && !m_app.m_pListeExercice->GetFolder().IsEmpty();
    }
    int CountExercises(int state, int type, const CContexte* context, BOOL useHighest) override {
        // With no exercise list the count is 0. Otherwise the list does the counting, with the
        // speech recognition setting as it stands at the moment of the call.
        if (!m_app.m_pListeExercice) return 0;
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
        // An empty optional means no course at all, which callers can tell apart from a course
        // whose title is empty.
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

// Needs no reference to the application, since the volume and the line-in switch live in the
// settings. A volume that was never stored reads as 8, and line-in as off.
class AppMixerHost : public MixerHost {
public:
    int GetVolume() override { return g_Parametres.GetProfileInt("MAIN", "Volume", 8); }
    void SetVolume(int volume) override { g_Parametres.WriteProfileInt("MAIN", "Volume", volume); }
    BOOL LineInEnable() override { return g_Parametres.GetProfileBool("PRO", "MixerLineInEnable", FALSE); }
};

// The reference screens' tutor button and the current course's languages
// (the student's, from the interface language library, and the one taught).
class AppReferenceHost : public reference::ReferenceHost {
public:
    explicit AppReferenceHost(CPravettoApp& app) : m_app(app) {}
    bool IsTutorPresent() override { return ::IsTutorPresent() != FALSE; }
    void LaunchTutor() override { ::LaunchTutor(); }
    bool CourseLanguages(unsigned char& first, unsigned char& second) override {
        // On false the two output values are left untouched, so a caller must check the result
        // before using them.
        if (!m_app.CurrentCourseFile) return false;
        first = m_app.m_nInterfaceLanguage;
        second = m_app.m_nCourseLanguage;
        return true;
    }

private:
    CPravettoApp& m_app;
};

// Holds the hosts by value, so their addresses stay fixed for as long as this object lives, which
// the pointers registered by Install rely on. In the initialisers app means the parameter, so the
// hosts can bind to it although the member of that name is declared last.
struct ApplicationHosts::Impl {
    explicit Impl(CPravettoApp& app) : tracking(app), display(app), course(app), reference(app), app(app) {}
    AppTrackingHost tracking;
    AppDisplayHost display;
    AppCourseHost course;
    AppExosHost exos;
    AppMixerHost mixer;
    AppReferenceHost reference;
    reference::HelpViewer help;
    CPravettoApp& app;
};

// Construction only builds the hosts; none is registered until Install is called.
ApplicationHosts::ApplicationHosts(CPravettoApp& app) : m_impl(std::make_unique<Impl>(app)) {}
// Defaulted here, where Impl is a complete type, as unique_ptr needs to delete it. It does not
// unregister anything, so Uninstall has to be called first or the registered pointers would
// outlive their hosts.
ApplicationHosts::~ApplicationHosts() = default;

// Registers pointers into m_impl, so this object must stay alive until Uninstall. The settings
// should be loaded beforehand, because some values are read right here.
void ApplicationHosts::Install() {
    SetTrackingHost(&m_impl->tracking);
    SetDisplayHost(&m_impl->display);
    SetCurrentCourseHost(&m_impl->course);
    // Unlike the hosts, which look up settings at each call, these two switches are copied now as
    // booleans. A later change to WaitOut or WaitIn has no effect here until they are set again.
    kestrova::set_wave_wait_switches(g_Parametres.WaitOut != 0, g_Parametres.WaitIn != 0);
    SetExosSettingsHost(&m_impl->exos);
    SetMixerHost(&m_impl->mixer);
    InstallGlossarySounds();
    reference::SetReferenceHost(&m_impl->reference);
    // The viewer is switched to windows before it is registered, so no help request can reach it
    // in its earlier state.
    m_impl->help.UseWindows(true);
    afx::SetHelpHost(&m_impl->help);
    CInformation::UseInformationBoxes();
    // The video devices the program provides are listed where the video
    // players look for them (values already there are kept).
    SeedVideoDeviceKeys();
}

// Clears the pointers Install registered, and the shower for information messages with them. The
// two wave wait switches are plain copied values that point at nothing here, so they are left as
// set.
void ApplicationHosts::Uninstall() {
    SetTrackingHost(nullptr);
    SetDisplayHost(nullptr);
    SetCurrentCourseHost(nullptr);
    SetExosSettingsHost(nullptr);
    SetMixerHost(nullptr);
    reference::SetReferenceHost(nullptr);
    afx::SetHelpHost(nullptr);
    kestrova::set_message_box_shower(kestrova::MessageBoxRequest::Source::information, nullptr);
}

// Goes to the tracking host object itself rather than through the registered pointer, so it works
// both before and after Install.
void ApplicationHosts::SetCatalogue(CListeExercice* catalogue) { m_impl->tracking.SetCatalogue(catalogue); }

// The tests run from the most decisive to the costliest: a null context is refused, then one that
// asks for the choice screen, and only what is left can be accepted.
BOOL CanPractisePronunciation(const CContexte* context) {
    if (!context) return FALSE;
    // A pronunciation context asking for the choice screen.
    if (const auto* pronon = dynamic_cast<const CContextePronon*>(context); pronon && pronon->m_dwSecond) return FALSE;
    // These three kinds are accepted without consulting the glossary. Any other context depends on
    // whether the glossary has its word available.
    if (context->GetFlag() || context->IsLocution() || context->IsType10Item()) return TRUE;
    return g_Glossaire.IsWordAvailable(context, nullptr);
}
// This wrapper and the next share their names with the global functions they call, so the leading
// :: is what keeps them from calling themselves.
BOOL IsMarketingAvailable() { return ::IsMarketingAvailable(); }
void UnloadDictionary() { ::UnloadDictionary(); }

}  // namespace kestrova::app
