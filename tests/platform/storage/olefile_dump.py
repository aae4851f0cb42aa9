# Dumps every stream of a compound file, as python3-olefile reads it, into a
# folder tree (storages become folders); used by the peer tests.
import os
import sys

import olefile

src, out = sys.argv[1], sys.argv[2]
if not olefile.isOleFile(src):
    sys.exit("not a compound file")
ole = olefile.OleFileIO(src)
for entry in ole.listdir(streams=True, storages=True):
    path = os.path.join(out, *entry)
    if ole.get_type(entry) == olefile.STGTY_STORAGE:
        os.makedirs(path, exist_ok=True)
        continue
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(ole.openstream(entry).read())
    if ole.get_size(entry) != os.path.getsize(path):
        sys.exit("size mismatch: " + "/".join(entry))
ole.close()
