#pragma once
// The window-free half of picture and word (type 9): the picture and the
// words shown beside it.
#include <vector>

#include "platform/base/cstring.h"
#include "platform/base/win_types.h"

namespace exo {

struct LoadFailure;

// Most words a file or a history record may hold.
constexpr int kMaxPictureWords = 51;

struct PictureWord {
    CString comment;  // COMMENT N
    CString word;     // DEST N
    int number = 0;   // N; 1 is the right word
};

struct PictureWordFile {
    CString pictureFolder;  // the exercise file's folder + "image\\"
    CString source;         // SRC
    std::vector<PictureWord> shown;
};

// The value of key format % n of section "Type9", trimmed.
CString PictureWordValue(const CString& path, const char* format, int n);

// Section "Type9". mode 0 is without recognition (every word a candidate),
// 1 and 2 with it (only words with DIFFICULT N > 0). Shown: every candidate
// under testReco, else the smaller of shownSetting and the candidates; the
// right word first, then shuffled others, then all shuffled. The caller
// seeds. FALSE with fewer than two candidates, naming "DEST2", or
// "DIFFICULT1" when recognition left too few.
BOOL LoadPictureWordFile(const CString& path, int mode, int shownSetting, BOOL testReco, PictureWordFile& out,
                         LoadFailure& failure);

// folder + "E" or "L" + prefix + source + ".pcx": "E" above 8 bits per
// pixel when that file exists.
CString PictureWordPicturePath(const CString& folder, const CString& prefix, const CString& source, int colorDepth);

}  // namespace exo
