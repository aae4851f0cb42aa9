/*
 * Keeps a screen's sprites ordered by depth, gives an inserted sprite the list's link, and turns
 * change notices sent through that link into reordering and dirty rectangles on the screen.
 */
#include "display/screens/sprite_list.h"

#include "display/screens/buffer_view.h"

IMPLEMENT_DYNAMIC(CNotificationSprite, CObject)

void CNotificationSprite::Notify(CSprite* sprite, UINT flags, const RECT* before, const RECT* after) {
    if (flags & kReinsert) {
        // Removal has to come first, since InsertSorted refuses a sprite that is still listed.
        if (m_pList && m_pList->Remove(sprite)) m_pList->InsertSorted(sprite);
        if (m_pScreen && before) m_pScreen->AddDirtyRect(before);
    }
    if (flags & kMoved) {
        if (m_pScreen && before) m_pScreen->AddDirtyRect(before);
        if (m_pScreen && after) m_pScreen->AddDirtyRect(after);
    }
    if (flags & kChanged) {
        if (m_pScreen && before) m_pScreen->AddDirtyRect(before);
    }
}

BOOL CListeSprite::InsertSorted(CSprite* sprite) {
    if (!sprite || Find(sprite)) return FALSE;
    sprite->m_pLink = &m_link;
    for (POSITION pos = GetHeadPosition(); pos;) {
        POSITION here = pos;
        // With depths 10, 20, 20 from the head, a new 20 lands before both old ones. GetSprite
        // advances pos, so here keeps the tested place.
        if (GetSprite(pos)->GetDepth() >= sprite->GetDepth()) {
            InsertBefore(here, sprite);
            return TRUE;
        }
    }
    AddTail(sprite);
    return TRUE;
}

BOOL CListeSprite::Remove(CSprite* sprite) {
    POSITION pos = Find(sprite);
    if (!pos) return FALSE;
    RemoveAt(pos);
    return TRUE;
}

void CListeSprite::DeleteAll() {
    for (POSITION pos = GetHeadPosition(); pos;) delete GetSprite(pos);
    RemoveAll();
}
