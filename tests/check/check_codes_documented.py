#!/usr/bin/env python3
"""Every code of the checker's table is documented: in the manual page's
CODES section and as a heading of the page of checks, and neither names a
code that the table does not have.

    check_codes_documented.py SOURCE_DIR
"""
import os
import re
import sys


def main():
    root = sys.argv[1]
    with open(os.path.join(root, "src", "check", "codes.h"), encoding="utf-8") as f:
        codes = re.findall(r'\{Code::k\w+, "([a-z-]+)"', f.read())
    with open(os.path.join(root, "docs", "tarnflux-check.1"), encoding="utf-8") as f:
        page = f.read()
    section = page.split(".SH CODES", 1)[1].split(".SH ", 1)[0]
    in_page = re.findall(r"^\.TP\n\.B ([a-z-]+)$", section, re.M)
    with open(os.path.join(root, "docs", "checks.md"), encoding="utf-8") as f:
        in_guide = re.findall(r"^### ([a-z-]+)$", f.read(), re.M)
    faults = []
    for where, listed in (("docs/tarnflux-check.1", in_page), ("docs/checks.md", in_guide)):
        for code in codes:
            if code not in listed:
                faults.append(f"{where} does not list {code}")
        for code in listed:
            if code not in codes:
                faults.append(f"{where} lists {code}, which is no code")
    print("\n".join(faults) if faults else f"{len(codes)} codes, each documented")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
