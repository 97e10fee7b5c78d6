#!/usr/bin/env python3
"""Prints where a Windows shortcut (.lnk) leads, without Windows.

    python3 scripts/shell-link.py Quillvault.lnk

reads the shell link's header, its link information and its strings, and
prints one "Name=value" line for each that the file holds:

    Target=C:\\Users\\ann\\AppData\\Local\\Programs\\Quillvault\\quillvault.exe
    WorkingDirectory=C:\\Users\\ann\\AppData\\Local\\Programs\\Quillvault
    Arguments=
    IconLocation=C:\\Users\\ann\\AppData\\Local\\Programs\\Quillvault\\quillvault.exe

Target is the local path of the link information (the Unicode one where the
file has it). Some writers count a string's closing NUL, others do not;
either reads the same. A file that is not a shell link, or one cut short,
ends it with an error and a non-zero exit code.
"""

import struct
import sys

HEADER_SIZE = 0x4C
LINK_CLSID = bytes.fromhex("0114020000000000c000000000000046")

HAS_ID_LIST = 0x01
HAS_LINK_INFO = 0x02
IS_UNICODE = 0x80
# The optional strings, in the order they follow the link information.
STRINGS = ((0x04, "Description"), (0x08, "RelativePath"),
           (0x10, "WorkingDirectory"), (0x20, "Arguments"),
           (0x40, "IconLocation"))

VOLUME_ID_AND_LOCAL_BASE_PATH = 0x01


class BadLink(Exception):
    pass


def unpack(fmt, data, offset):
    size = struct.calcsize(fmt)
    if offset < 0 or offset + size > len(data):
        raise BadLink("cut short at offset %d" % offset)
    return struct.unpack_from(fmt, data, offset)


def c_string(data, offset, wide):
    if wide:
        end = offset
        while True:
            (unit,) = unpack("<H", data, end)
            if unit == 0:
                return data[offset:end].decode("utf-16-le")
            end += 2
    end = data.find(b"\0", offset)
    if end < 0:
        raise BadLink("unterminated path at offset %d" % offset)
    # The system's code page is unknown here; a local path that is not
    # ASCII has its Unicode form beside it.
    return data[offset:end].decode("latin-1")


def link_target(data, start):
    size, header_size, flags = unpack("<III", data, start)
    if not flags & VOLUME_ID_AND_LOCAL_BASE_PATH:
        return None, start + size
    (base,) = unpack("<I", data, start + 16)
    target = c_string(data, start + base, False)
    if header_size >= 0x24:
        (wide_base,) = unpack("<I", data, start + 28)
        target = c_string(data, start + wide_base, True)
    return target, start + size


def read(path):
    with open(path, "rb") as f:
        data = f.read()
    (header_size,) = unpack("<I", data, 0)
    if header_size != HEADER_SIZE or data[4:20] != LINK_CLSID:
        raise BadLink("not a shell link")
    (flags,) = unpack("<I", data, 20)
    offset = HEADER_SIZE
    if flags & HAS_ID_LIST:
        (id_list_size,) = unpack("<H", data, offset)
        offset += 2 + id_list_size
    values = {}
    if flags & HAS_LINK_INFO:
        target, offset = link_target(data, offset)
        if target is not None:
            values["Target"] = target
    unit = 2 if flags & IS_UNICODE else 1
    for bit, name in STRINGS:
        if not flags & bit:
            continue
        (count,) = unpack("<H", data, offset)
        offset += 2
        raw = data[offset:offset + count * unit]
        if len(raw) != count * unit:
            raise BadLink("%s cut short" % name)
        offset += count * unit
        text = raw.decode("utf-16-le" if unit == 2 else "latin-1")
        values[name] = text.rstrip("\0")
    return values


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: shell-link.py FILE.lnk")
    try:
        values = read(sys.argv[1])
    except (OSError, BadLink, UnicodeDecodeError) as e:
        sys.exit("%s: %s" % (sys.argv[1], e))
    for name, value in values.items():
        print("%s=%s" % (name, value))


if __name__ == "__main__":
    main()
