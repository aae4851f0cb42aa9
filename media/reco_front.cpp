#include "media/reco_front.h"

#include "core/config/trace.h"
#include "core/course/course_file.h"

CRecoQv::CRecoQv() = default;

CRecoQv::~CRecoQv() = default;

BOOL CRecoQv::Create(CString) {
    m_pEngine = std::make_unique<CReco2>();
    return m_pEngine->GetStatus() == CReco2::kConstructed;
}

BOOL CRecoQv::Init() {
    if (!m_pEngine) return FALSE;
    const BOOL ok = m_pEngine->Init(this);
    m_nInitStatus = m_pEngine->GetStatus();
    return ok;
}

int CRecoQv::GetStatus() const { return m_pEngine ? m_pEngine->GetStatus() : CReco2::kConstructed; }

void CRecoQv::DestroyEngine() { m_pEngine.reset(); }

int CRecoQv::OpenCourseDatabases(CBaseCours* course, HWND notifyWindow) {
    if (!course) return 1;
    if (m_nInitStatus == CReco2::kEngineMissing || course->GetRecoKind() != 3 || !m_pEngine) return 0;
    return m_pEngine->InitDatabases(course, notifyWindow) ? 1 : 0;
}

void CRecoQv::OnError(DWORD code) { DebugTrace("Recognition error %08lX\n", static_cast<unsigned long>(code)); }

void CRecoQv::NotifyView(int code) { DebugTrace("Recognition event %d\n", code); }
