// Arbitrary bytes as the screen history's record of a hidden word, a
// dictation and a gap filling: a record past its bounds throws the archive
// exception, and whatever loads can be stored again.
#include <cstddef>
#include <cstdint>

#include "exercises/dictation.h"
#include "exercises/gap_filling.h"
#include "exercises/hidden_word.h"
#include "platform/base/exceptions.h"
#include "platform/base/message_box.h"
#include "platform/fs/archive.h"
#include "platform/fs/mem_file.h"

namespace {

template <class View>
void LoadAndStore(const uint8_t* data, size_t size) {
    View view;
    try {
        CMemFile in;
        in.Write(data, static_cast<UINT>(size));
        in.SeekToBegin();
        CArchive load(&in, CArchive::load);
        view.Serialize(load);
    } catch (CException* e) {
        e->Delete();
        return;
    }
    CMemFile out;
    CArchive store(&out, CArchive::store);
    view.Serialize(store);
    store.Close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        kestrova::set_message_box_hook([](const kestrova::MessageBoxRequest&) { return IDOK; });
        return true;
    }();
    (void)quiet;
    LoadAndStore<CType4>(data, size);
    LoadAndStore<CType5>(data, size);
    LoadAndStore<CType7>(data, size);
    return 0;
}
