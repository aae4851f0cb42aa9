#pragma once
// CRecoQv, the recognition front object: its life (the engine wrapper made,
// initialised, reopened for each course, destroyed). What it reports of the
// engine goes nowhere yet: the screens that attach the recognition panel
// come with the recognition front.
#include <memory>

#include "media/reco_owner.h"
#include "media/reco_wrapper.h"

class CBaseCours;

class CRecoQv : public CRecoOwner {
public:
    CRecoQv();
    ~CRecoQv() override;
    CRecoQv(const CRecoQv&) = delete;
    CRecoQv& operator=(const CRecoQv&) = delete;

    // Any previous engine object goes; TRUE when the new one reports 23
    // (made, not yet initialised).
    BOOL Create(CString name);
    BOOL Init();
    int GetStatus() const;
    void DestroyEngine();
    // Non-zero at once without a course; 0 when the engine's files were
    // missing at initialisation or the course's recognition kind is not 3;
    // else the databases' set-up (through notifyWindow when given).
    int OpenCourseDatabases(CBaseCours* course, HWND notifyWindow);

    CReco2* GetEngine() const { return m_pEngine.get(); }

    void OnError(DWORD code) override;
    void NotifyView(int code) override;
    void StartBlinkThread() override {}

private:
    std::unique_ptr<CReco2> m_pEngine;
    int m_nInitStatus = CReco2::kConstructed;
};
