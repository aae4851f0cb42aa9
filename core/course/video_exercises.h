#pragma once
// The questions of the course's video exercise: the files "type8.001",
// "type8.002", ... of the folder named by the course's "video.ini".
#include "platform/base/cstring.h"

// Sets `folder` to the video exercise folder and returns how many question
// files exist there in a row from number 1; 0 when "video.ini" names no
// folder that can be found. Throws CFileException* (badPath) when the
// course folder itself cannot be found.
int CountVideoExercises(CString& folder);
