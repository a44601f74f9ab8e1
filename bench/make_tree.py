#!/usr/bin/env python3
"""Builds a deterministic synthetic folder tree for the finder benchmark.

Usage: make_tree.py DIRECTORY DIRS          a wide tree of DIRS folders
       make_tree.py DIRECTORY chain DIRS    one chain of DIRS nested folders, a prefs.js at the bottom
       make_tree.py DIRECTORY flat ENTRIES  one folder of ENTRIES entries, files and empty folders mixed,
                                            a prefs.js among them
       make_tree.py DIRECTORY node DIRS     DIRS folders at depth 8 to 25 as a node_modules folder has them,
                                            3 to 6 files each, half of the names non-ASCII
       make_tree.py DIRECTORY flatdirs DIRS one folder of DIRS empty subfolders, a prefs.js beside them
       make_tree.py DIRECTORY deep DIRS     DIRS folders at depth 100 to 300 with long names, so that their
                                            paths pass 4096 bytes; a prefs.js in about one folder in 100

The same DIRS always gives the same tree: folders in mixed case, hidden ones (".mozilla", ".cache"),
a few files in most folders, a prefs.js in about one folder in 2000 (in varying letter case), some of them
read-only, and some read-only files and folders elsewhere. A finished tree is marked with a stamp file
and reused by later runs.
"""
import os
import random
import resource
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


class Inside:
    """Makes folders and files relative to an open folder, as paths past the system's limit need."""

    def __init__(self, top):
        self.fds = [os.open(top, os.O_RDONLY | os.O_DIRECTORY)]

    def mkdir(self, parent_fd, name):
        os.mkdir(name, dir_fd=parent_fd)
        fd = os.open(name, os.O_RDONLY | os.O_DIRECTORY, dir_fd=parent_fd)
        self.fds.append(fd)
        return fd

    def prefs(self, fd):
        f = os.open("prefs.js", os.O_WRONLY | os.O_CREAT, 0o644, dir_fd=fd)
        os.write(f, b'user_pref("browser.startup.page", 1);\n')
        os.close(f)

    def close(self):
        for fd in self.fds:
            os.close(fd)


def build_chain(top, dirs):
    inside = Inside(top)
    fd = inside.fds[0]
    for _ in range(dirs):
        fd = inside.mkdir(fd, "d")
        if len(inside.fds) > 64:  # keep only the deepest folder open
            os.close(inside.fds.pop(1))
    inside.prefs(fd)
    inside.close()


def long_name(rng, i):
    return "".join(rng.choice("abcdefghijklmnopqrstuvwxyz") for _ in range(rng.randint(30, 60))) + "_" + str(i)


def build_deep(top, dirs):
    """A spine 100 folders deep, then a random tree below it: each new folder goes under one of the last
    few made (or anywhere, once 300 deep), so the folders spread between depth 100 and 300."""
    rng = random.Random(dirs)
    # Every folder stays open for the folders made below it later.
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (max(soft, min(hard, dirs + 256)), hard))
    inside = Inside(top)
    fd = inside.fds[0]
    for i in range(100):
        fd = inside.mkdir(fd, long_name(rng, i))
    nodes = [(fd, 100)]
    made = 100
    while made < dirs:
        parent, depth = rng.choice(nodes[-3:]) if rng.random() < 0.95 else rng.choice(nodes)
        if depth >= 300:
            parent, depth = rng.choice(nodes)
            if depth >= 300:
                continue
        child = inside.mkdir(parent, long_name(rng, made))
        nodes.append((child, depth + 1))
        made += 1
        if rng.random() < 0.01:
            inside.prefs(child)
    inside.close()


def build_flat(top, entries):
    """Names of varied length in mixed case; about one entry in three is a folder."""
    rng = random.Random(entries)
    fd = os.open(top, os.O_RDONLY | os.O_DIRECTORY)
    for i in range(entries - 1):
        name = child_name(rng, i) + "_%d" % i
        if rng.random() < 0.33:
            os.mkdir(name, dir_fd=fd)
        else:
            os.close(os.open(name, os.O_WRONLY | os.O_CREAT, 0o644, dir_fd=fd))
    Inside.prefs(None, fd)
    os.close(fd)


NODE_WORDS = ["lib", "dist", "src", "node_modules", "esm", "cjs", "utils", "types", "internal", "core",
              "bin", "test", "helpers", "polyfill", "parser", "build"]
NODE_ACCENTED = ["übersetzung", "café", "naïve", "résumé", "straße", "piñata", "ångström", "čas",
                 "日本語", "中文", "русский", "ελληνικά", "한국어", "español", "français", "ſchrift"]
NODE_FILES = ["package.json", "index.js", "README.md", "LICENSE", "index.d.ts", "CHANGELOG.md", "index.mjs",
              "prefs.json"]


def build_node(top, dirs):
    """Chains of packages from depth 8 down to 25, each folder with 3 to 6 files; every other name has a
    letter outside ASCII. A prefs.js in about one folder in 2000."""
    rng = random.Random(dirs)
    made = 0
    while made < dirs:
        # A root chain to depth 8, then a subtree that stays between 8 and 25 deep.
        path = os.path.join(top, "pkg%d" % made)
        depth = 8
        os.makedirs(os.path.join(path, *["node_modules"] * 7), exist_ok=True)
        path = os.path.join(path, *["node_modules"] * 7)
        stack = [(path, depth)]
        for _ in range(rng.randint(200, 2000)):
            if made >= dirs:
                break
            parent, d = stack[-1] if rng.random() < 0.7 else rng.choice(stack)
            if d >= 25:
                parent, d = rng.choice(stack[:4])
                if d >= 25:
                    continue
            word = rng.choice(NODE_ACCENTED if made % 2 else NODE_WORDS)
            name = "%s-%d" % (word, made)
            child = os.path.join(parent, name)
            os.mkdir(child)
            for f in rng.sample(NODE_FILES, rng.randint(3, 6)):
                with open(os.path.join(child, f), "w") as out:
                    out.write("x" * rng.randint(0, 64))
            if rng.random() < 0.0005:
                with open(os.path.join(child, rng.choice(PREFS_CASES)), "w") as out:
                    out.write('user_pref("browser.startup.page", 1);\n')
            stack.append((child, d + 1))
            made += 1


def build_flatdirs(top, dirs):
    fd = os.open(top, os.O_RDONLY | os.O_DIRECTORY)
    for i in range(dirs):
        os.mkdir("d%07d" % i, dir_fd=fd)
    Inside.prefs(None, fd)
    os.close(fd)


def main():
    top = sys.argv[1]
    kind, dirs = ("wide", int(sys.argv[2])) if len(sys.argv) == 3 else (sys.argv[2], int(sys.argv[3]))
    stamp = os.path.join(top, ".complete")
    if os.path.exists(stamp) and open(stamp).read() == VERSION:
        return
    if os.path.exists(top):
        os.system("chmod -R u+w '%s' && rm -rf '%s'" % (top, top))
    os.makedirs(top)
    {"wide": build, "chain": build_chain, "deep": build_deep, "flat": build_flat, "node": build_node,
     "flatdirs": build_flatdirs}[kind](top, dirs)
    with open(stamp, "w") as f:
        f.write(VERSION)


if __name__ == "__main__":
    main()
