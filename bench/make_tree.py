#!/usr/bin/env python3
"""Builds a deterministic synthetic folder tree for the finder benchmark.

Usage: make_tree.py DIRECTORY DIRS

The same DIRS always gives the same tree: folders in mixed case, hidden ones (".mozilla", ".cache"),
a few files in most folders, a prefs.js in about one folder in 2000 (in varying letter case), some of them
read-only, and some read-only files and folders elsewhere. A finished tree is marked with a stamp file
and reused by later runs.
"""
import os
import random
import sys

VERSION = "1"
WORDS = ["Documents", "cache", "Profiles", "src", "lib", "Data", "Temp", "backup", "Music", "photos",
         "Projects", "node", "share", "Config", "logs", "Mail", "build", "test", "Images", "archive"]
HIDDEN = [".mozilla", ".cache", ".config", ".local", ".git", ".thumbnails"]
FILES = ["readme.txt", "Index.HTML", "data.bin", "notes.md", "Makefile", "image.JPG", "prefs.json",
         "settings.ini", "main.c", "report.pdf", "prefs.js.bak", "user.js"]
PREFS_CASES = ["prefs.js", "prefs.js", "PREFS.JS", "Prefs.js"]
FANOUT = [0, 0, 0, 1, 1, 2, 3, 4, 5, 8, 12]
MAX_DEPTH = 14


def child_name(rng, i):
    r = rng.random()
    if r < 0.06:
        return rng.choice(HIDDEN) + ("" if i == 0 else str(i))
    if r < 0.55:
        return rng.choice(WORDS) + "_" + str(i)
    return "".join(rng.choice("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789")
                   for _ in range(rng.randint(3, 12)))


def plan(rng, dirs):
    """Folders as relative paths in creation order, breadth first with varied fan-out."""
    paths = [""]
    queue = [("", 0)]
    head = 0
    while len(paths) < dirs:
        if head == len(queue):  # every branch ended early: open a new one at the top
            queue.append(("", 0))
        parent, depth = queue[head]
        head += 1
        if depth >= MAX_DEPTH:
            continue
        k = rng.choice(FANOUT) if parent else 12
        names = set()
        for i in range(k):
            if len(paths) >= dirs:
                break
            name = child_name(rng, i)
            if name.lower() in names:
                continue
            names.add(name.lower())
            p = os.path.join(parent, name) if parent else name
            paths.append(p)
            queue.append((p, depth + 1))
    return paths


def build(top, dirs):
    rng = random.Random(dirs)
    paths = plan(rng, dirs)
    read_only_dirs = []
    for rel in paths[1:]:
        os.mkdir(os.path.join(top, rel))
    for rel in paths:
        d = os.path.join(top, rel)
        for name in rng.sample(FILES, rng.randint(0, 5)):
            with open(os.path.join(d, name), "w") as f:
                f.write("x" * rng.randint(0, 64))
        if rng.random() < 0.0005:
            p = os.path.join(d, rng.choice(PREFS_CASES))
            with open(p, "w") as f:
                f.write('user_pref("browser.startup.page", 1);\n')
            if rng.random() < 0.25:
                os.chmod(p, 0o444)
        if rng.random() < 0.01 and rel:
            read_only_dirs.append(d)
    for d in read_only_dirs:
        os.chmod(d, 0o555)


def main():
    top, dirs = sys.argv[1], int(sys.argv[2])
    stamp = os.path.join(top, ".complete")
    if os.path.exists(stamp) and open(stamp).read() == VERSION:
        return
    if os.path.exists(top):
        os.system("chmod -R u+w '%s' && rm -rf '%s'" % (top, top))
    os.makedirs(top)
    build(top, dirs)
    with open(stamp, "w") as f:
        f.write(VERSION)


if __name__ == "__main__":
    main()
