/*
 * Links documents to their views, frames and templates, and runs their opening and closing.
 * CDocManager owns the templates; CSingleDocTemplate::OpenDocumentFile makes or reuses its one
 * document, gives it a frame, has it start empty or open a path, and then lets the frame do its
 * first update. Documents, views and templates point at each other without owning, so whichever
 * goes first clears the pointers to itself. OnCloseDocument destroys the windows before the
 * document, which deletes itself when m_bAutoDelete is set.
 */
#include "platform/afx/document.h"

#include <algorithm>

#include "platform/afx/app.h"
#include "platform/afx/frame_wnd.h"
#include "platform/afx/view.h"

IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)
IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)
IMPLEMENT_DYNAMIC(CSingleDocTemplate, CDocTemplate)

CDocument::~CDocument() {
    // Clears the pointers directly: RemoveView would erase from the list while it is being walked.
    for (CView* v : m_viewList) v->m_pDocument = nullptr;
    if (m_pDocTemplate) m_pDocTemplate->RemoveDocument(this);
}

BOOL CDocument::OnNewDocument() {
    DeleteContents();
    m_strPathName.Empty();
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnOpenDocument(LPCSTR) {
    // The path is not read here; a derived class does its loading in an override. OpenDocumentFile
    // records the path after success.
    DeleteContents();
    SetModifiedFlag(FALSE);
    return TRUE;
}

void CDocument::OnCloseDocument() {
    // The frames go first (their views with them), then the document.
    const BOOL auto_delete = m_bAutoDelete;
    // Switched off while the windows go, so that code which honours the flag when the last view
    // leaves cannot delete the document in the middle of this loop.
    m_bAutoDelete = FALSE;
    while (!m_viewList.empty()) {
        // Read afresh in each round, since destroying one frame may remove several views. The
        // check at the end of the round drops this view if it is still in front, so the loop
        // cannot stall.
        CView* view = m_viewList.front();
        CFrameWnd* frame = view->GetParentFrame();
        if (frame && frame->m_hWnd)
            frame->DestroyWindow();
        else if (view->m_hWnd)
            view->DestroyWindow();
        // A view whose window is gone but which stays listed is let go.
        if (!m_viewList.empty() && m_viewList.front() == view) RemoveView(view);
    }
    m_bAutoDelete = auto_delete;
    DeleteContents();
    // The object is gone after this, so a caller must not touch the document once OnCloseDocument
    // returns.
    if (m_bAutoDelete) delete this;
}

BOOL CDocument::CanCloseFrame(CFrameWnd*) { return SaveModified(); }

void CDocument::SetTitle(LPCSTR lpszTitle) {
    m_strTitle = lpszTitle ? lpszTitle : "";
    for (CView* v : m_viewList)
        if (CFrameWnd* f = v->GetParentFrame()) f->OnUpdateFrameTitle(TRUE);
}

void CDocument::SetPathName(LPCSTR lpszPathName, BOOL) {
    m_strPathName = lpszPathName ? lpszPathName : "";
    CString title = m_strPathName;
    // ReverseFind gives -1 when there is no match, so the larger result is the last separator of
    // either kind. For C:\docs\a.txt that is index 7, and the title becomes a.txt.
    const int slash = std::max(title.ReverseFind('\\'), title.ReverseFind('/'));
    if (slash >= 0) title = title.Mid(slash + 1);
    SetTitle(title);
}

void CDocument::AddView(CView* pView) {
    // A view is listed at most once, so a single RemoveView is enough to forget it.
    if (!pView || std::find(m_viewList.begin(), m_viewList.end(), pView) != m_viewList.end()) return;
    m_viewList.push_back(pView);
    pView->m_pDocument = this;
    OnChangedViewList();
}

void CDocument::RemoveView(CView* pView) {
    auto it = std::find(m_viewList.begin(), m_viewList.end(), pView);
    if (it == m_viewList.end()) return;
    m_viewList.erase(it);
    pView->m_pDocument = nullptr;
    OnChangedViewList();
}

void CDocument::OnChangedViewList() {}

void* CDocument::GetFirstViewPosition() const {
    // A position is the index plus one, cast to a pointer, so that null can mean the end. With two
    // views the positions run 1, 2, null.
    return m_viewList.empty() ? nullptr : reinterpret_cast<void*>(static_cast<uintptr_t>(1));
}

CView* CDocument::GetNextView(void*& rPosition) const {
    const auto index = reinterpret_cast<uintptr_t>(rPosition);
    // A position can fall out of range when views are removed during a walk; the walk then ends.
    if (index == 0 || index > m_viewList.size()) {
        rPosition = nullptr;
        return nullptr;
    }
    CView* v = m_viewList[index - 1];
    rPosition = index < m_viewList.size() ? reinterpret_cast<void*>(index + 1) : nullptr;
    return v;
}

void CDocument::UpdateAllViews(CView* pSender, LPARAM lHint, CObject* pHint) {
    // Walks a copy, because an OnUpdate that adds or removes views would invalidate iterators into
    // the real list.
    const std::vector<CView*> views = m_viewList;
    for (CView* v : views)
        if (v != pSender) v->OnUpdate(pSender, lHint, pHint);
}

BOOL CDocument::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    // The document's own handlers come first; the template gets the commands they leave.
    if (CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    return m_pDocTemplate && m_pDocTemplate->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// ---- templates

CDocTemplate::CDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                           CRuntimeClass* pViewClass)
    : m_nIDResource(nIDResource), m_pDocClass(pDocClass), m_pFrameClass(pFrameClass), m_pViewClass(pViewClass) {
    m_strDocStrings.LoadString(nIDResource);
}

void CDocTemplate::AddDocument(CDocument* pDoc) {
    if (pDoc) pDoc->m_pDocTemplate = this;
}

void CDocTemplate::RemoveDocument(CDocument* pDoc) {
    if (pDoc && pDoc->m_pDocTemplate == this) pDoc->m_pDocTemplate = nullptr;
}

CDocument* CDocTemplate::CreateNewDocument() {
    if (!m_pDocClass) return nullptr;
    CObject* object = m_pDocClass->CreateObject();
    auto* doc = dynamic_cast<CDocument*>(object);
    if (!doc) {
        // Reached when the class is not a CDocument or when nothing was created; deleting null
        // does nothing.
        delete object;
        return nullptr;
    }
    AddDocument(doc);
    return doc;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther) {
    if (!m_pFrameClass) return nullptr;
    // Carries the document and the view class through LoadFrame, so the frame can make the view
    // that belongs to them.
    CCreateContext context;
    context.m_pCurrentFrame = pOther;
    context.m_pCurrentDoc = pDoc;
    context.m_pNewViewClass = m_pViewClass;
    context.m_pNewDocTemplate = this;
    CObject* object = m_pFrameClass->CreateObject();
    auto* frame = dynamic_cast<CFrameWnd*>(object);
    if (!frame) {
        delete object;
        return nullptr;
    }
    // A frame that fails to load has deleted itself (PostNcDestroy).
    if (!frame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &context)) return nullptr;
    return frame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible) {
    pFrame->InitialUpdateFrame(pDoc, bMakeVisible);
}

void CDocTemplate::CloseAllDocuments(BOOL) {
    void* pos = GetFirstDocPosition();
    while (pos) {
        // GetNextDoc moves the position on before the document is closed, since closing may delete
        // it.
        CDocument* doc = GetNextDoc(pos);
        if (doc) doc->OnCloseDocument();
    }
}

CSingleDocTemplate::CSingleDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                                       CRuntimeClass* pViewClass)
    : CDocTemplate(nIDResource, pDocClass, pFrameClass, pViewClass) {}

CSingleDocTemplate::~CSingleDocTemplate() {
    // The document may outlive its template, and its destructor would otherwise call
    // RemoveDocument on a destroyed object.
    if (m_pOnlyDoc) m_pOnlyDoc->m_pDocTemplate = nullptr;
}

void CSingleDocTemplate::AddDocument(CDocument* pDoc) {
    CDocTemplate::AddDocument(pDoc);
    m_pOnlyDoc = pDoc;
}

void CSingleDocTemplate::RemoveDocument(CDocument* pDoc) {
    CDocTemplate::RemoveDocument(pDoc);
    if (m_pOnlyDoc == pDoc) m_pOnlyDoc = nullptr;
}

void* CSingleDocTemplate::GetFirstDocPosition() const { return m_pOnlyDoc; }

CDocument* CSingleDocTemplate::GetNextDoc(void*& rPos) const {
    // The position is the document pointer itself; setting it to null at once makes the walk end
    // after one document.
    auto* doc = static_cast<CDocument*>(rPos);
    rPos = nullptr;
    return doc;
}

CDocument* CSingleDocTemplate::OpenDocumentFile(LPCSTR lpszPathName, BOOL bMakeVisible) {
    CDocument* doc = m_pOnlyDoc;
    CFrameWnd* frame = nullptr;
    bool created = false;
    if (doc != nullptr) {
        // The one document is reused; its frame stays.
        if (!doc->SaveModified()) return nullptr;
        if (!doc->m_viewList.empty()) frame = doc->m_viewList.front()->GetParentFrame();
    } else {
        doc = CreateNewDocument();
        created = true;
    }
    if (doc == nullptr) return nullptr;
    if (frame == nullptr) {
        const BOOL auto_delete = doc->m_bAutoDelete;
        // Switched off so that a frame failing halfway, and taking its view with it, does not
        // delete the document by this flag: it is still used below, and deleted there if it was
        // made here.
        doc->m_bAutoDelete = FALSE;
        frame = CreateNewFrame(doc, nullptr);
        doc->m_bAutoDelete = auto_delete;
        if (frame == nullptr) {
            if (created) delete doc;
            return nullptr;
        }
    }
    // A null path means a new document, any other an existing file.
    const BOOL ok = lpszPathName == nullptr ? doc->OnNewDocument() : doc->OnOpenDocument(lpszPathName);
    if (!ok) {
        if (created) frame->DestroyWindow();
        return nullptr;
    }
    if (lpszPathName) doc->SetPathName(lpszPathName);
    CWinThread* thread = AfxGetThread();
    // The first frame becomes the thread's main window, before its initial update; later frames do
    // not replace it.
    if (thread && thread->m_pMainWnd == nullptr) thread->m_pMainWnd = frame;
    InitialUpdateFrame(frame, doc, bMakeVisible);
    return doc;
}

// ---- the application's templates

CDocManager::~CDocManager() {
    // The documents still open go with their templates.
    CloseAllDocuments(TRUE);
    // Templates are owned from AddDocTemplate on, so each must come from new and be added only
    // once. They are deleted last because closing a document still calls its template.
    for (CDocTemplate* t : m_templateList) delete t;
}

void CDocManager::AddDocTemplate(CDocTemplate* pTemplate) {
    if (pTemplate) m_templateList.push_back(pTemplate);
}

void CDocManager::OnFileNew() {
    // File New uses the template added first, and does nothing when there is none.
    if (!m_templateList.empty()) m_templateList.front()->OpenDocumentFile(nullptr);
}

void CDocManager::CloseAllDocuments(BOOL bEndSession) {
    for (CDocTemplate* t : m_templateList) t->CloseAllDocuments(bEndSession);
}
