// A box that opens inside a local loop keeping its own time (the speech
// engine wrapper's waits) waits for the student: while it runs, a script
// may act on the thread again; once it has closed, the loop's time is its
// own until the loop ends.
#include "platform/ui/modal_loop.h"

#include <gtest/gtest.h>

#include "platform/base/clock.h"

namespace {

TEST(ModalLoopPace, ABoxInsideALoopOfItsOwnTimeGivesTheThreadBackToTheScriptUntilItCloses) {
    EXPECT_EQ(kestrova::clock::own_pace_loops(), 0);
    {
        const kestrova::clock::OwnPace outer;
        const kestrova::clock::OwnPace inner;
        EXPECT_EQ(kestrova::clock::own_pace_loops(), 2);
        {
            const kestrova::ui::ModalLoop box;
            EXPECT_EQ(kestrova::clock::own_pace_loops(), 0);
            {
                const kestrova::clock::OwnPace insideTheBox;
                EXPECT_EQ(kestrova::clock::own_pace_loops(), 1);
            }
            EXPECT_EQ(kestrova::clock::own_pace_loops(), 0);
        }
        EXPECT_EQ(kestrova::clock::own_pace_loops(), 2);
    }
    EXPECT_EQ(kestrova::clock::own_pace_loops(), 0);
}

}  // namespace
