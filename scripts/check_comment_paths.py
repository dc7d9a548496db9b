#!/usr/bin/env python3
"""Checks that the paths that comments name exist, so that no comment points
at a file or folder that moved away.

Read are the comments of the C++ files, the NASM sources, the Python, shell
and CMake files. A word of a comment counts as a path when it
  - has a slash and ends in a source file's extension (screens/step.h): the
    file must exist, named from the top of the tree or from the comment's
    own folder;
  - begins with a top folder of the tree (platform/linux/printer/,
    subsystems/barcode/label_run): the file or folder must exist, a file
    also when named without its extension;
  - is a folder name ending in a slash (posdb/, linux/printer/): some folder
    of the tree must end so;
  - is a file name alone with a source file's extension (label_run.h): some
    file of the tree, or a system header, must have that name.
Words in capitals (BUILD_DIR/fuzz-work/, ESC/P), fractions (1/216-inch), and
paths below the build folder, the installation or the root (build/...,
share/..., /dev/null) are not paths of the tree.
Prints each path that names nothing, with its file and line; exit status 1
if any.
Usage: check_comment_paths.py [SOURCE_DIR]
"""
import io
import os
import re
import sys
import tokenize

import tree_check

SOURCE_EXTENSIONS = (".h", ".cpp", ".py", ".sh", ".asm", ".inc", ".cmake", ".md", ".txt", ".csv")
# A path-looking word: letters, digits, _ . - and slashes, with a slash or an extension.
WORD = re.compile(r"(?<![\w./$-])((?:[A-Za-z0-9_.-]+/)+[A-Za-z0-9_.-]*)")
# A file name alone.
FILE_NAME = re.compile(r"(?<![\w./$-])([A-Za-z][A-Za-z0-9_-]*\.(?:h|cpp|py|sh|asm|inc|cmake|md))(?![\w/])")
SYSTEM_HEADERS = "/usr/include"
# Prefixes of paths outside the tree: the build folder, the installation.
OUTSIDE = ("build", "share/", "libexec/", "bin/", "lib/", "include/", "usr/", "etc/", "dev/", "proc/", "tmp/")


def tree_files(root):
    for directory, subdirs, files in os.walk(root):
        subdirs[:] = sorted(d for d in subdirs if not d.startswith(".") and not
                            (directory == root and d.startswith("build")))
        for name in sorted(files):
            yield os.path.relpath(os.path.join(directory, name), root)


def cpp_comments(text):
    """(line, text) of every // and /* */ comment, skipping string and character literals."""
    i, line, n = 0, 1, len(text)
    while i < n:
        c = text[i]
        if c == "\n":
            line += 1
            i += 1
        elif text.startswith("//", i):
            end = text.find("\n", i)
            end = n if end < 0 else end
            yield line, text[i + 2:end]
            i = end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end
            for k, part in enumerate(text[i + 2:end].split("\n")):
                yield line + k, part
            line += text.count("\n", i, end)
            i = end + 2
        elif c == "R" and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            open_paren = text.find("(", i)
            delimiter = text[i + 2:open_paren]
            end = text.find(")" + delimiter + '"', open_paren)
            end = n if end < 0 else end + len(delimiter) + 2
            line += text.count("\n", i, end)
            i = end
        elif c in "\"'":
            if c == "'" and i > 0 and text[i - 1].isalnum():  # a digit separator (1'000)
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            i = j + 1
        else:
            i += 1


def hash_comments(text):
    """(line, text) of every comment of a shell or CMake file: from a # that
    begins a line or follows a blank, outside quotes."""
    for number, line in enumerate(text.split("\n"), 1):
        quote = None
        for k, c in enumerate(line):
            if quote:
                if c == quote:
                    quote = None
            elif c in "\"'":
                quote = c
            elif c == "#" and (k == 0 or line[k - 1] in " \t"):
                yield number, line[k + 1:]
                break


def python_comments(text):
    try:
        for token in tokenize.generate_tokens(io.StringIO(text).readline):
            if token.type == tokenize.COMMENT:
                yield token.start[0], token.string[1:]
    except (tokenize.TokenError, SyntaxError):
        return


def asm_comments(text):
    for number, line in enumerate(text.split("\n"), 1):
        code = line.split('"')[0].split("'")[0]
        if ";" in code:
            yield number, line[line.index(";") + 1:]


def comments_of(path, text):
    name = os.path.basename(path)
    if path.endswith((".h", ".cpp")):
        return cpp_comments(text)
    if path.endswith(".py"):
        return python_comments(text)
    if path.endswith((".asm", ".inc")):
        return asm_comments(text)
    if path.endswith((".sh", ".cmake")) or name in ("CMakeLists.txt", "Makefile"):
        return hash_comments(text)
    return iter(())


class Tree:
    def __init__(self, root):
        self.root = root
        self.top = {d for d in os.listdir(root) if os.path.isdir(os.path.join(root, d)) and not d.startswith(".")}
        self.folders = set()
        self.names = set()
        for path in tree_files(root):
            self.names.add(os.path.basename(path))
            parts = path.split("/")[:-1]
            for k in range(1, len(parts) + 1):
                self.folders.add("/".join(parts[:k]))

    def exists(self, path, here):
        for base in ("", here):
            full = os.path.join(self.root, base, path)
            if os.path.exists(full) or any(os.path.isfile(full + e) for e in (".h", ".cpp", ".py")):
                return True
        return False

    def has_file_named(self, name):
        return name in self.names or os.path.isfile(os.path.join(SYSTEM_HEADERS, name))

    def folder_ends(self, name):
        name = name.rstrip("/")
        return any(f == name or f.endswith("/" + name) for f in self.folders)


def problem(tree, word, here):
    """Why `word` names nothing, or None."""
    first = word.split("/")[0]
    if not first or first[0].isdigit() or word.startswith(OUTSIDE) or first.startswith("."):
        return None
    if any(part != part.lower() and part == part.upper() for part in word.split("/") if part):
        return None  # a placeholder or an abbreviation in capitals
    if word.endswith(SOURCE_EXTENSIONS) or first in tree.top:
        return None if tree.exists(word, here) else "names no file or folder of the tree"
    if word.endswith("/"):
        return None if tree.folder_ends(word) else "names no folder of the tree"
    return None


def check(root):
    tree = Tree(root)
    problems = []
    for path in tree_files(root):
        try:
            with open(os.path.join(root, path), encoding="utf-8") as f:
                text = f.read()
        except (UnicodeDecodeError, OSError):
            continue
        here = os.path.dirname(path)
        for line, comment in comments_of(path, text):
            for word in WORD.findall(comment):
                word = word.rstrip(".")
                why = problem(tree, word, here)
                if why:
                    problems.append(f"{path}:{line}: {word} {why}")
            for name in FILE_NAME.findall(comment):
                if not tree.has_file_named(name):
                    problems.append(f"{path}:{line}: {name} is the name of no file of the tree")
    return problems


if __name__ == "__main__":
    sys.exit(tree_check.run(check, "every path a comment names exists", "comment path(s) name nothing"))
