// A class that no code names: only its IMPLEMENT_SERIAL line makes it known,
// as a class read from a file by its name alone is.
#include "platform/base/object.h"

class CArcByNameOnly : public CObject {
    DECLARE_SERIAL(CArcByNameOnly)
};

IMPLEMENT_SERIAL(CArcByNameOnly, CObject, 4)
