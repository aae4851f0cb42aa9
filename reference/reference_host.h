#pragma once
// What the reference screens ask of the application: the tutor program
// (the help screen's button 5025). The default has no tutor.
namespace kestrova::reference {

class ReferenceHost {
public:
    virtual ~ReferenceHost() = default;
    virtual bool IsTutorPresent() { return false; }
    virtual void LaunchTutor() {}
    // The current course's two language rows: the translations' language
    // (the student's) and the language taught; false without a course.
    virtual bool CourseLanguages(unsigned char& /*first*/, unsigned char& /*second*/) { return false; }
};

// The installed host, or the default one; never null.
ReferenceHost& GetReferenceHost();
// Installs a host (null: the default again); the caller keeps it alive.
void SetReferenceHost(ReferenceHost* host);

}  // namespace kestrova::reference
