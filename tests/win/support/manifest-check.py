#!/usr/bin/env python3
"""Checks the application manifest built into a Windows program.

    python3 tests/win/support/manifest-check.py quillvault.exe

Reads the manifest resource without Windows and parses it as XML with its
namespaces, so a misspelt element, a wrong namespace or a setting in the
wrong place fails: Windows ignores each of those without a word. The program
must declare that it is aware of long paths.
"""

import importlib.util
import os
import sys
import xml.etree.ElementTree as ET

ASM_V3 = "urn:schemas-microsoft-com:asm.v3"
SETTINGS_2016 = "http://schemas.microsoft.com/SMI/2016/WindowsSettings"
SETTING = ("{%s}application/{%s}windowsSettings/{%s}longPathAware"
           % (ASM_V3, ASM_V3, SETTINGS_2016))


def load_pe_reader():
    here = os.path.dirname(os.path.abspath(__file__))
    path = os.path.join(here, "..", "..", "..", "scripts", "pe-version.py")
    source = importlib.util.spec_from_file_location("pe_version", path)
    module = importlib.util.module_from_spec(source)
    source.loader.exec_module(module)
    return module


def main(argv):
    if len(argv) != 2:
        print("usage: manifest-check.py <program.exe>", file=sys.stderr)
        return 2
    pe_version = load_pe_reader()
    with open(argv[1], "rb") as f:
        manifests = pe_version.PeFile(f.read()).resources(
            pe_version.RT_MANIFEST)
    if len(manifests) != 1:
        print("FAIL: %d manifest resources" % len(manifests))
        return 1
    root = ET.fromstring(manifests[0])
    found = [e.text.strip() for e in root.findall(SETTING) if e.text]
    if found != ["true"]:
        print("FAIL: longPathAware settings found: %r" % found)
        return 1
    print("longPathAware=true")
    print("1 passed, 0 failed")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
