#!/usr/bin/python3
"""Fails, naming the file and the line, when a source file includes a header of a higher layer than its
own. The layers and their order are in scripts/layers.txt. Both forms are read, "Name.h" and
<Name.h>: every layer folder is on the include path, so either finds our headers. A name is looked up
among the headers of every layer (a name with folders, by the end of a header's path); a name found
in none (Qt, the standard library, a library's) is not ours and is skipped. Every C++ file is read
(.h, .hpp, .inl, .cpp, .cpp.in and their kin) through scripts/cpp_source_reader.py, so an include in a
comment is not one. Tests and Tools are not read: they sit above everything they include.
  scripts/check-layers.py [ROOT [LAYERS]]   (defaults: this repository and scripts/layers.txt; LAYERS
  is read from ROOT)"""
import os
import posixpath
import re
import sys

sys.dont_write_bytecode = True  # the tree stays as it is
import cpp_source_reader as reader  # noqa: E402

INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*("[^"\n]+"|<[^>\n]+>)', re.MULTILINE)

args = reader.usage(__doc__, sys.argv, 2)
root = args[0] if args else os.path.join(os.path.dirname(__file__), '..')
layers_path = os.path.join(root, args[1]) if len(args) > 1 else os.path.join(os.path.dirname(__file__), 'layers.txt')
if not os.path.isdir(root):
    reader.fail('check-layers', f'cannot enter {root}')
try:
    with open(layers_path, encoding='utf-8') as file:
        rows = [line.split() for line in file if line.strip() and not line.lstrip().startswith('#')]
except OSError as error:
    reader.fail('check-layers', f'cannot read {layers_path}: {error.strerror}')
# folder -> (rank, layer name)
layer_of_folder = {folder: (rank, row[0]) for rank, row in enumerate(rows, 1) for folder in row[1:]}
if not layer_of_folder:
    reader.fail('check-layers', f'no layers in {layers_path}')
for folder in layer_of_folder:
    if not os.path.isdir(os.path.join(root, folder)):
        reader.fail('check-layers', f'{layers_path} names {folder}, which does not exist')


def folder_of(path):
    """The longest layer folder that a path lies in, or None."""
    inside = [f for f in layer_of_folder if path == f or path.startswith(f + '/')]
    return max(inside, key=len) if inside else None


# Every source below the top folders the layers share (ZunoKit/Sources, ...), so that a folder left out
# of every layer is noticed.
tops = sorted({'/'.join(f.split('/')[:2]) for f in layer_of_folder})
sources = reader.sources(root, under=tops)
if not sources:
    reader.fail('check-layers', f'no sources below {" ".join(tops)}')
failures, headers, folders = 0, {}, {}
for path in sources:
    folders[path] = folder_of(path)
    if folders[path] is None:
        print(f'{path}: in no layer of the layer list')
        failures += 1
    elif reader.is_header(path):
        base = posixpath.basename(path)
        if base in headers:
            print(f'{path}: another header has the same name: {headers[base]}')
            failures += 1
        headers[base] = path


def header_of(name, path):
    """The header of ours that an include name finds from `path`: beside the file first (the name taken as
    a path from its folder), else by the end of the path of a header; None for none."""
    found = headers.get(posixpath.basename(name))
    if found is None or '/' not in name:
        return found
    if posixpath.normpath(posixpath.join(posixpath.dirname(path), name)) == found:
        return found
    name = posixpath.normpath(name)
    while name.startswith('../'):
        name = name[3:]
    return found if found.endswith('/' + name) else None


upward = 0
for path in sources:
    if folders[path] is None:
        continue
    for line, match in reader.read(root, path).find(INCLUDE):
        written = match.group(1)
        target = header_of(written[1:-1], path)
        if target is None or folders[target] is None:
            continue
        (rank, name), (to_rank, to_name) = layer_of_folder[folders[path]], layer_of_folder[folders[target]]
        if to_rank > rank:
            print(f'{path}:{line}: includes {written} ({target}, layer {to_name}) from layer {name}')
            upward += 1
if upward:
    print(f'{upward} include(s) reach a higher layer')
if failures or upward:
    sys.exit(1)
print('every include stays in its layer or reaches a lower one')
