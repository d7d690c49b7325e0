#!/usr/bin/env python3
"""The editor program must not import the plug-in base library: it reaches
plug-in objects only through their virtual slots and their members.

Usage: kyr_editor_imports.py OBJDUMP kyr_editor.exe
"""
import subprocess
import sys

out = subprocess.run([sys.argv[1], "-p", sys.argv[2]], capture_output=True, text=True, check=True).stdout
dlls = [line.split(":", 1)[1].strip() for line in out.splitlines() if "DLL Name:" in line]
if not dlls:
    print("no import table found")
    sys.exit(1)
bad = [d for d in dlls if d.lower().startswith("kyr_editor_plugin")]
print("imports: " + ", ".join(dlls))
sys.exit(1 if bad else 0)
