#pragma once
// CListeSprite: the sprites of one screen, by ascending depth from head to
// tail (of equal depths the one inserted last is nearest the head). The
// screen draws from the tail (the head is in front), hit-tests from the
// head and ticks from the tail. CNotificationSprite: the link through
// which a sprite of the list reaches its screen.
#include "display/screens/sprite.h"
#include "platform/base/coll_list.h"
#include "platform/base/object.h"
#include "platform/base/win_types.h"

class CBufferView;
class CListeSprite;
class CNotificationSprite : public CObject {
    DECLARE_DYNAMIC(CNotificationSprite)
public:
    enum : UINT { kReinsert = 1, kMoved = 2, kChanged = 4 };
    CNotificationSprite(CListeSprite* list, CBufferView* screen) : m_pList(list), m_pScreen(screen) {}
    // kReinsert: the sprite goes back to its place for its depth and before
    // is marked; kMoved: before and after are marked; kChanged: before.
    void Notify(CSprite* sprite, UINT flags, const RECT* before, const RECT* after);

    CListeSprite* m_pList;
    CBufferView* m_pScreen;
};

class CListeSprite : public CObList {
public:
    explicit CListeSprite(CBufferView* screen) : m_link(this, screen) {}
    ~CListeSprite() override = default;

    // FALSE when the sprite is in the list already; else its link is set
    // and it goes before the first sprite of greater or equal depth.
    BOOL InsertSorted(CSprite* sprite);
    // Takes the sprite out of the list; FALSE when it was not there.
    BOOL Remove(CSprite* sprite);
    void DeleteAll();
    CSprite* GetSprite(POSITION& pos) { return static_cast<CSprite*>(GetNext(pos)); }
    CSprite* GetSpriteBackwards(POSITION& pos) { return static_cast<CSprite*>(GetPrev(pos)); }

    CNotificationSprite m_link;
};
