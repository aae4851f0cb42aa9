#pragma once
// What tracking asks of the screens that send it events. The exercise base
// (CTypeBase) and the video exercise (CVueVideoEx) live with their screens;
// they implement these interfaces, and the start-of-exercise and question
// events carry them as their view (in memory only, never in a journal).
#include "platform/base/coll_array.h"
#include "platform/base/cstring.h"
#include "platform/base/win_types.h"

struct SuiviExo;

// CTypeBase::CreateSuiviExo: a new content record of the screen's exercise
// type, filled from its exercise file; the caller owns it. NULL for none.
class ExerciseContentSource {
public:
    virtual ~ExerciseContentSource() = default;
    virtual SuiviExo* CreateSuiviExo() = 0;
};

// CVueVideoEx::GetQuestion: the question's text, its answers in stored
// order (good ones first) and the number of good ones.
class VideoQuestionSource {
public:
    virtual ~VideoQuestionSource() = default;
    virtual void GetQuestion(BYTE number, CString& text, CStringArray& answers, BYTE& goodCount) = 0;
};
