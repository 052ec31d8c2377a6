"""The one reader of C++ that the source checks share (scripts/check-*.py).

It lists the C++ files of a tree and gives each file's code with comments and the contents of string and
character literals (raw strings too) blanked, backslash-continued lines joined, and line numbers kept, so a
check never mistakes a comment or a "http://" string for code, nor misses a call split across lines.
The names in #include directives are kept: they are header names, not strings.
"""

import bisect
import fnmatch
import os
import re
import sys

SUFFIXES = ('.h', '.hh', '.hpp', '.hxx', '.inl', '.ipp', '.tpp', '.cpp', '.cc', '.cxx', '.cpp.in', '.h.in')
HEADER_SUFFIXES = ('.h', '.hh', '.hpp', '.hxx', '.inl', '.ipp', '.tpp', '.h.in')
# Pruned at any depth; build trees only at the top, since a source folder may well be called build-something.
ALWAYS_SKIPPED = ('.git', 'node_modules')
TOP_SKIPPED = 'build*'

_TOKEN = re.compile(
    r'(?=[ \t#/"\'uULR])(?:(?P<include>^[ \t]*\#[ \t]*include[ \t]*(?:<[^>\n]*>|"[^"\n]*"))'
    r'|(?P<line>//[^\n]*)'
    r'|(?P<block>/\*.*?(?:\*/|\Z))'
    r'|(?P<raw>(?<!\w)(?:u8|u|U|L)?R"(?P<delim>[^ ()\\\t\n"]{0,16})\(.*?(?:\)(?P=delim)"|\Z))'
    r'|(?P<string>(?:(?<!\w)(?:u8|u|U|L))?"(?:[^"\\\n]|\\.)*"?)'
    # An apostrophe after a letter or digit separates digits (1'000): it starts no character literal.
    r"|(?P<char>(?<!\w)(?:u8|u|U|L)?'(?:[^'\\\n]|\\.)*'?))",
    re.DOTALL | re.MULTILINE)


def _blank(match):
    kind = match.lastgroup
    if kind == 'include':
        return match.group(0)
    newlines = '\n' * match.group(0).count('\n')
    if kind in ('line', 'block'):
        return ' ' + newlines
    if kind == 'char':
        return "''"
    return '""' + newlines


class Source:
    """One file's code: `lines[n - 1]` is the code of line n (a continued line holds the whole joined line,
    the lines it swallowed are empty); `code` is all of it with newlines kept, for patterns that cross lines."""

    def __init__(self, path, text):
        self.path = path
        physical = text.split('\n')
        logical, firsts = [], []
        pending = None
        for number, line in enumerate(physical, 1):
            if pending is None:
                pending, first = '', number
            if line.endswith('\\'):
                pending += line[:-1]
                continue
            logical.append(pending + line)
            firsts.append(first)
            pending = None
        if pending is not None:
            logical.append(pending)
            firsts.append(first)
        blanked = _TOKEN.sub(_blank, '\n'.join(logical)).split('\n')
        self.lines = [''] * len(physical)
        for first, code in zip(firsts, blanked):
            self.lines[first - 1] = code
        self.code = '\n'.join(self.lines)
        self._starts = [0]
        for line in self.lines[:-1]:
            self._starts.append(self._starts[-1] + len(line) + 1)

    def line_of(self, offset):
        """The line number (from 1) of an offset into `code`."""
        return bisect.bisect_right(self._starts, offset)

    def find(self, pattern):
        """(line, match) for every match of a compiled pattern in the code, across lines."""
        return [(self.line_of(m.start()), m) for m in pattern.finditer(self.code)]


def read(root, path):
    with open(os.path.join(root, path), encoding='utf-8', errors='replace') as file:
        return Source(path, file.read())


def is_source(name):
    return name.endswith(SUFFIXES)


def is_header(name):
    return name.endswith(HEADER_SUFFIXES)


def sources(root, under=('.',), skipped=()):
    """The C++ files below the given folders of root, as sorted paths relative to root. Folders named in
    `skipped` (and .git, node_modules) are pruned at any depth, build* folders only at the top."""
    found = []
    for folder in under:
        start = os.path.normpath(os.path.join(root, folder))
        for directory, folders, files in os.walk(start):
            relative = os.path.relpath(directory, root)
            top = relative == '.'
            folders[:] = sorted(f for f in folders if f not in ALWAYS_SKIPPED and f not in skipped
                                and not (top and fnmatch.fnmatch(f, TOP_SKIPPED)))
            for name in files:
                if is_source(name):
                    found.append(os.path.normpath(os.path.join(relative, name)))
    return sorted(set(found))


def collapsed(text):
    """A matched piece of code as one would write it on one line: without its white space."""
    return re.sub(r'\s+', '', text)


def usage(doc, argv, most):
    """Prints the check's doc for --help (exit 0) or a wrong call (exit 2); otherwise gives its arguments."""
    if argv[1:2] in (['-h'], ['--help']):
        print(doc.strip())
        sys.exit(0)
    if len(argv) - 1 > most or any(a.startswith('-') for a in argv[1:]):
        print(doc.strip(), file=sys.stderr)
        sys.exit(2)
    return argv[1:]


def fail(check, message):
    print(f'{check}: {message}', file=sys.stderr)
    sys.exit(2)
