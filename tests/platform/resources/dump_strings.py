#!/usr/bin/python3
"""Prints every string-table entry of a PE file as pefile reads it, one per
line: the id, a tab, the UTF-16LE bytes in hex (empty for an empty entry)."""
import struct
import sys

import pefile

RT_STRING = 6

pe = pefile.PE(sys.argv[1])
for type_entry in pe.DIRECTORY_ENTRY_RESOURCE.entries:
    if type_entry.id != RT_STRING:
        continue
    for block in type_entry.directory.entries:
        for language in block.directory.entries:
            data = pe.get_data(language.data.struct.OffsetToData, language.data.struct.Size)
            offset = 0
            for index in range(16):
                (length,) = struct.unpack_from("<H", data, offset)
                text = data[offset + 2:offset + 2 + 2 * length]
                offset += 2 + 2 * length
                print(f"{(block.id - 1) * 16 + index}\t{text.hex()}")
