// Arbitrary bytes as a crossword grid's history record: a record that loads
// must take selection, typing, checks and reveal without leaving its cells.
#include <cstddef>
#include <cstdint>

#include "exercises/crossword_grid.h"
#include "platform/base/exception_owner.h"
#include "platform/base/exceptions.h"
#include "platform/fs/archive.h"
#include "platform/fs/mem_file.h"
#include "platform/ui/ui_constants.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CMemFile file;
    file.Write(data, static_cast<UINT>(size));
    file.SeekToBegin();
    FenMotsCroises grid;
    try {
        CArchive in(&file, CArchive::load);
        grid.Serialize(in);
    } catch (CException* e) {
        CaughtException<CException> owned(e);
        return 0;
    }
    const int side = grid.Solution().GetFirst();
    for (int x = 0; x < side; ++x)
        for (int y = 0; y < side; ++y) {
            grid.SelectGridCell(x, y, (x + y) % 2);
            grid.TypeLetter('A', 2, 1, TRUE);
        }
    for (UINT vk : {VK_HOME, VK_END, VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN, VK_BACK, VK_DELETE}) grid.HandleKey(vk);
    (void)grid.GetRightFraction();
    grid.CheckEntries();
    grid.RevealSolution();
    return 0;
}
