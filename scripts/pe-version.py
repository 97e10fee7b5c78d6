#!/usr/bin/env python3
"""Prints the version information that a Windows program carries.

    python3 scripts/pe-version.py quillvault.exe

reads the file's resources as Explorer's file properties do, without Windows:
the fixed file and product versions of the VERSIONINFO resource, every text
of its string tables and the version of the application manifest, one
"Name=value" line each, for example

    FixedFileVersion=0.1.0.0
    FileVersion=0.1.0
    ManifestVersion=0.1.0.0

Anything it cannot read (not a PE file, no resources, no version resource, a
broken block) ends it with an error and a non-zero exit code.
"""

import re
import struct
import sys

RT_VERSION = 16
RT_MANIFEST = 24
FIXED_SIGNATURE = 0xFEEF04BD


class BadFile(Exception):
    pass


def u16(data, at):
    return struct.unpack_from("<H", data, at)[0]


def u32(data, at):
    return struct.unpack_from("<I", data, at)[0]


class PeFile:
    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise BadFile("no MZ header")
        pe = u32(data, 0x3C)
        if data[pe:pe + 4] != b"PE\0\0":
            raise BadFile("no PE signature")
        sections = u16(data, pe + 6)
        optional_size = u16(data, pe + 20)
        optional = pe + 24
        magic = u16(data, optional)
        if magic == 0x20B:  # PE32+
            count_at, directories = optional + 108, optional + 112
        elif magic == 0x10B:  # PE32
            count_at, directories = optional + 92, optional + 96
        else:
            raise BadFile("unknown optional header 0x%x" % magic)
        if u32(data, count_at) <= 2:
            raise BadFile("no resource directory entry")
        self.resource_rva = u32(data, directories + 2 * 8)
        if self.resource_rva == 0:
            raise BadFile("no resources")
        self.sections = []
        table = optional + optional_size
        for i in range(sections):
            at = table + 40 * i
            virtual_size, rva, raw_size, raw_at = struct.unpack_from(
                "<IIII", data, at + 8)
            self.sections.append((rva, max(virtual_size, raw_size), raw_at))
        self.resource_at = self.offset(self.resource_rva)

    def offset(self, rva):
        for start, size, raw_at in self.sections:
            if start <= rva < start + size:
                return raw_at + rva - start
        raise BadFile("address 0x%x lies in no section" % rva)

    def entries(self, directory_at):
        """(id or None for a named entry, offset-or-flagged value) pairs."""
        named, ids = struct.unpack_from("<HH", self.data, directory_at + 12)
        result = []
        for i in range(named + ids):
            name, target = struct.unpack_from(
                "<II", self.data, directory_at + 16 + 8 * i)
            result.append((None if name & 0x80000000 else name, target))
        return result

    def leaves(self, directory_at):
        """Every resource data block below a directory, in order."""
        for _, target in self.entries(directory_at):
            if target & 0x80000000:
                yield from self.leaves(self.resource_at +
                                       (target & 0x7FFFFFFF))
            else:
                rva, size = struct.unpack_from(
                    "<II", self.data, self.resource_at + target)
                at = self.offset(rva)
                yield self.data[at:at + size]

    def resources(self, type_id):
        for name, target in self.entries(self.resource_at):
            if name == type_id and target & 0x80000000:
                return list(self.leaves(self.resource_at +
                                        (target & 0x7FFFFFFF)))
        return []


def align4(n):
    return (n + 3) & ~3


def block(data, at):
    """One block of a version resource: (key, value bytes, is_text, children,
    end)."""
    length, value_length, is_text = struct.unpack_from("<HHH", data, at)
    if length < 6 or at + length > len(data):
        raise BadFile("broken version block at %d" % at)
    key_end = at + 6
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
        if key_end >= at + length:
            raise BadFile("unterminated key at %d" % at)
    key = data[at + 6:key_end].decode("utf-16-le")
    value_at = align4(key_end + 2)
    value_size = value_length * 2 if is_text else value_length
    value = data[value_at:value_at + value_size]
    children = []
    child = align4(value_at + value_size)
    end = at + length
    while child < end:
        children.append(block(data, child))
        child = align4(children[-1][4])
    return key, value, is_text, children, end


def version_text(ms, ls):
    return "%d.%d.%d.%d" % (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)


def read_version_info(data):
    key, value, _, children, _ = block(data, 0)
    if key != "VS_VERSION_INFO" or len(value) < 52:
        raise BadFile("no VS_VERSION_INFO block")
    fixed = struct.unpack_from("<13I", value)
    if fixed[0] != FIXED_SIGNATURE:
        raise BadFile("no fixed file information")
    lines = [("FixedFileVersion", version_text(fixed[2], fixed[3])),
             ("FixedProductVersion", version_text(fixed[4], fixed[5]))]
    for child in children:
        if child[0] != "StringFileInfo":
            continue
        for table in child[3]:
            for name, text, _, _, _ in table[3]:
                lines.append((name,
                              text.decode("utf-16-le").split("\0", 1)[0]))
    return lines


def main(argv):
    if len(argv) != 2:
        print("usage: pe-version.py <program.exe>", file=sys.stderr)
        return 2
    try:
        with open(argv[1], "rb") as f:
            pe = PeFile(f.read())
        versions = pe.resources(RT_VERSION)
        if not versions:
            raise BadFile("no version resource")
        lines = read_version_info(versions[0])
        for manifest in pe.resources(RT_MANIFEST):
            found = re.search(rb"<assemblyIdentity\b[^>]*\bversion=\"([^\"]*)\"",
                              manifest)
            if found:
                lines.append(("ManifestVersion", found.group(1).decode()))
    except (BadFile, struct.error, UnicodeDecodeError, OSError) as e:
        print("pe-version.py: %s: %s" % (argv[1], e), file=sys.stderr)
        return 1
    for name, text in lines:
        print("%s=%s" % (name, text))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
