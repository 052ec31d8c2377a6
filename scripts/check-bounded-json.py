#!/usr/bin/python3
"""Fails, naming the file and the line, when a source reads JSON with nlohmann's own parser in place of
ZunoBoundedJson, which caps size and depth and refuses bytes after the value: parse, accept, sax_parse,
from_cbor and their kin called through any name (json, an alias, basic_json<>, decltype(value), a
template parameter), on a JSON value, or a stream read into a JSON value with >>. A call of those names
is let through only on a class or namespace of ours that is no JSON type (ZunoBoundedJson::parse,
ZunoSemVer::parse). The files that may parse plainly (the reader itself, text we wrote ourselves) are
in the allow list, one path a line with its reason; a listed file that no longer parses plainly fails
too, so the list stays short. Sources are read through scripts/cpp_source_reader.py (comments and
literals are not code, a call may span lines); folders named Tests and TestData, and build trees at the
top, are skipped.
  scripts/check-bounded-json.py [ROOT [ALLOWED]]   (defaults: this repository and
  scripts/bounded-json-allowed.txt; ALLOWED is read from ROOT)"""
import collections
import os
import posixpath
import re
import sys

sys.dont_write_bytecode = True  # the tree stays as it is
import cpp_source_reader as reader  # noqa: E402

READERS = r'(?:parse|accept|sax_parse|from_(?:cbor|msgpack|ubjson|bson|bjdata))'
TEMPLATE = r'<[^<>;{}]*(?:<[^<>;{}]*>[^<>;{}]*)*>'
DECLTYPE = r'decltype\s*\((?:[^()]|\([^()]*\))*\)'
QUALIFIED = re.compile(rf'(?<![\w:.>])((?:(?:\w+|{DECLTYPE})\s*(?:{TEMPLATE})?\s*::\s*)+){READERS}\s*\(')
THROUGH_VALUE = re.compile(rf'(\w+)\s*(?:\.|->)\s*({READERS})\s*\(')
STREAM_READ = re.compile(r'>>(?!=)\s*(\w+)(?!\s*[(:<\[.])|(?<![\w)\]])(\w+)\s*<<(?!=)')
# Quick looks that rule out most files before the slower patterns run.
CALLED = re.compile(rf'{READERS}\s*\(')
STREAMED = re.compile(r'>>|<<')
OURS = re.compile(r'\b(?:class|struct|union|namespace)\s+(?:\[\[[^\]]*\]\]\s*)?(?:\w+\s*::\s*)*(\w+)'
                  r'\s*(?:final\s*)?(:[^;{]*)?[{;]')
ALIAS = re.compile(r'\busing\s+(\w+)\s*=\s*([^;]*);|\btypedef\s+([^;]*?)\b(\w+)\s*;')
JSON_NAMES = {'json', 'ordered_json', 'basic_json'}


def json_type(names):
    return rf'(?:(?:\w+\s*::\s*)*\b(?:{"|".join(sorted(names))})\b\s*(?:{TEMPLATE})?|{DECLTYPE})'


args = reader.usage(__doc__, sys.argv, 2)
root = args[0] if args else os.path.join(os.path.dirname(__file__), '..')
allowed_path = os.path.join(root, args[1]) if len(args) > 1 else os.path.join(os.path.dirname(__file__),
                                                                             'bounded-json-allowed.txt')
if not os.path.isdir(root):
    reader.fail('check-bounded-json', f'cannot enter {root}')
try:
    with open(allowed_path, encoding='utf-8') as file:
        allowed = {line.split()[0] for line in file if line.strip() and not line.lstrip().startswith('#')}
except OSError as error:
    reader.fail('check-bounded-json', f'cannot read {allowed_path}: {error.strerror}')
paths = reader.sources(root, skipped=('Tests', 'TestData'))
if not paths:
    reader.fail('check-bounded-json', f'no sources below {root}')
sources = [reader.read(root, path) for path in paths]

# Every name that stands for a JSON type anywhere in the tree, and our own classes and namespaces.
json_names, ours = set(JSON_NAMES), set()
for source in sources:
    for match in OURS.finditer(source.code):
        if not (match.group(2) and re.search(r'json', match.group(2))):
            ours.add(match.group(1))
aliases = [(m.group(1) or m.group(4), m.group(2) or m.group(3)) for s in sources for m in ALIAS.finditer(s.code)]
while True:
    grown = {name for name, meaning in aliases if re.search(json_type(json_names), meaning)} - json_names
    if not grown:
        break
    json_names |= grown
ours -= json_names
may_declare = re.compile('|'.join(sorted(json_names)) + '|decltype')
declared = re.compile(rf'(?<![\w:]){json_type(json_names)}\s*(?:const\s*)?[&*]*\s*(\w+)\s*(?=[;={{(,)\[])'
                      rf'|\bauto\s*&?\s*(\w+)\s*=\s*{json_type(json_names)}\s*[:({{]')

# Values of a JSON type, by the files of one type (Name.h, Name.cpp, Name.inl, ...).
values = collections.defaultdict(set)
for source in sources:
    if not may_declare.search(source.code):
        continue
    for match in declared.finditer(source.code):
        values[posixpath.splitext(source.path.removesuffix('.in'))[0]].add(match.group(1) or match.group(2))


def plain_reads(source):
    """(line, how) for every read of JSON in the source that does not pass the bounded reader."""
    mine = values[posixpath.splitext(source.path.removesuffix('.in'))[0]]
    if not CALLED.search(source.code) and not (mine and STREAMED.search(source.code)):
        return
    for line, match in source.find(QUALIFIED):
        last = re.sub(rf'\s*(?:{TEMPLATE})?\s*::\s*$', '', match.group(1))
        if last.split('::')[-1].strip() not in ours:
            yield line, reader.collapsed(match.group(0)[:-1])
    for line, match in source.find(THROUGH_VALUE):
        if match.group(1) in mine or match.group(2) not in ('parse', 'accept'):
            yield line, reader.collapsed(match.group(0)[:-1])
    for line, match in source.find(STREAM_READ):
        if match.group(1) in mine:
            yield line, f'>> {match.group(1)}'
        elif match.group(2) in mine:
            yield line, f'{match.group(2)} <<'


count, used = 0, set()
for source in sources:
    for line, how in sorted(plain_reads(source)):
        if source.path in allowed:
            used.add(source.path)
            continue
        print(f'{source.path}:{line}: reads JSON with {how}, not through ZunoBoundedJson')
        count += 1
stale = sorted(allowed - used)
for path in stale:
    print(f'{path}: in the allow list, but parses no JSON plainly')
if count:
    print(f'{count} plain JSON parse(s): read outside JSON with ZunoBoundedJson::read or parse')
if count or stale:
    sys.exit(1)
print(f'every JSON parse in the {len(sources)} sources goes through ZunoBoundedJson')
