#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks the documentation against the tree and the programs.

  check_docs.py links SOURCE_DIR
      every relative link of README.md and docs/*.md names a file or folder that
      exists, and an anchor (#...) names a heading of the file it points into
  check_docs.py man PROGRAM MANPAGE
      every option and command that PROGRAM --help names is in MANPAGE

Prints one line per fault and exits 1 when there is any.
"""
import os
import re
import subprocess
import sys


def slug(heading):
    # The anchor a Markdown heading gets: lower case, punctuation dropped,
    # blanks as hyphens (CJK letters are kept).
    text = re.sub(r"[`*_]", "", heading.strip().lower())
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def anchors(path):
    found = set()
    counts = {}
    in_code = False
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.startswith("```"):
                in_code = not in_code
            if in_code:
                continue
            m = re.match(r"^#{1,6}\s+(.*?)\s*#*\s*$", line)
            if m:
                s = slug(m.group(1))
                n = counts.get(s, 0)
                counts[s] = n + 1
                found.add(s if n == 0 else f"{s}-{n}")
    return found


LINK = re.compile(r"(?<!!)\[[^\]]*\]\(([^)\s]+)(?:\s+\"[^\"]*\")?\)|!\[[^\]]*\]\(([^)\s]+)\)")


def check_links(source_dir):
    faults = []
    pages = [os.path.join(source_dir, "README.md")]
    docs = os.path.join(source_dir, "docs")
    for root, _, files in os.walk(docs):
        pages += [os.path.join(root, f) for f in sorted(files) if f.endswith(".md")]
    for page in pages:
        in_code = False
        with open(page, encoding="utf-8") as f:
            lines = f.readlines()
        for number, line in enumerate(lines, 1):
            if line.startswith("```"):
                in_code = not in_code
            if in_code:
                continue
            for m in LINK.finditer(line):
                target = m.group(1) or m.group(2)
                if re.match(r"^[a-z][a-z0-9+.-]*:", target):  # http:, mailto:, ...
                    continue
                path, _, anchor = target.partition("#")
                where = os.path.normpath(os.path.join(os.path.dirname(page), path)) if path else page
                name = f"{os.path.relpath(page, source_dir)}:{number}"
                if not os.path.exists(where):
                    faults.append(f"{name}: link to {target}: no such file")
                elif anchor and where.endswith(".md") and anchor not in anchors(where):
                    faults.append(f"{name}: link to {target}: no such heading")
    return faults


# A font change (\fB, \fI, \fR, \fP, \f(XX, \f[XX]) inside a word: it prints nothing.
FONT = re.compile(r"\\f(?:\[[^]]*\]|\(..|.)")


def man_text(manpage):
    # The page as it reads: no comment lines, no font changes, troff's escaped
    # hyphens as hyphens and its dashes as a space, so that they join or split no
    # word.
    with open(manpage, encoding="utf-8") as f:
        lines = [line for line in f.read().splitlines()
                 if not line.startswith(('.\\"', "'\\\"", '.\\#'))]
    text = FONT.sub("", "\n".join(lines))
    return text.replace("\\-", "-").replace("\\(em", " ").replace("\\(en", " ")


def names(text, word):
    # The word as a word of its own: no letter, digit or hyphen either side, so
    # that --addr is not found in --address or --addr-list, nor "scan" in
    # "rescan"; the words of a two-word command may stand apart.
    pattern = r"\s+".join(re.escape(part) for part in word.split())
    return re.search(r"(?<![\w-])" + pattern + r"(?![\w-])", text) is not None


def check_man(program, manpage):
    help_text = subprocess.run([program, "--help"], capture_output=True, text=True,
                               timeout=30).stdout
    if not help_text:
        return [f"{program} --help printed nothing"]
    man = man_text(manpage)
    # Where the page names a command: in bold, as a .B line, the first argument
    # of a .BR or .BI line, or between \fB and the next font change.
    with open(manpage, encoding="utf-8") as f:
        raw = f.read()
    bold = re.findall(r"(?m)^\.B[ \t]+(.*)$", raw)
    bold += re.findall(r'(?m)^\.B[IR][ \t]+("[^"]*"|\S+)', raw)
    bold += re.findall(r"\\fB(.*?)\\f", raw)
    bold = "\n".join(FONT.sub("", b).replace("\\-", "-") for b in bold)
    faults = []
    for option in sorted(set(re.findall(r"(?<![\w-])--[a-z][a-z0-9-]*", help_text))):
        if not names(man, option):
            faults.append(f"{os.path.basename(manpage)}: {option} (in --help) is missing")
    # Commands: the lines of the help's command list that start with a word.
    commands = re.search(r"^Commands:\n(.*?)(?:\n\S|\Z)", help_text, re.S | re.M)
    if commands:
        for m in re.finditer(r"^  ([a-z]+(?: (?:get|set))?)\b", commands.group(1), re.M):
            command = m.group(1)
            if not names(bold, command):
                faults.append(f"{os.path.basename(manpage)}: command '{command}' is missing")
    return faults


def main(argv):
    if len(argv) == 3 and argv[1] == "links":
        faults = check_links(argv[2])
    elif len(argv) == 4 and argv[1] == "man":
        faults = check_man(argv[2], argv[3])
    else:
        print(__doc__, file=sys.stderr)
        return 2
    for fault in faults:
        print(fault)
    print(f"{len(faults)} fault(s)")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
