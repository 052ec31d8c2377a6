#!/usr/bin/env python3
"""Objects must not depend on where the clone lies: a macro holding the source or build folder's path
makes every object that sees it miss the compiler cache in a second clone (ccache rewrites paths in
-I and the like under its base folder, but not inside a macro's value). Reads the Ninja build file and
names each object whose DEFINES hold either path.

    check-clone-free-objects.py BUILD_DIR SOURCE_DIR [ALLOWED_FILE]

ALLOWED_FILE lists sources (relative to SOURCE_DIR, one a line, # comments) that may keep such a macro.
"""
import os
import sys


def main(argv):
    if len(argv) not in (3, 4) or argv[1] in ('-h', '--help'):
        print(__doc__.strip())
        return 0 if len(argv) > 1 and argv[1] in ('-h', '--help') else 2
    build, source = os.path.realpath(argv[1]), os.path.realpath(argv[2])
    allowed = set()
    if len(argv) == 4:
        with open(argv[3], encoding='utf-8') as f:
            allowed = {line.strip() for line in f if line.strip() and not line.startswith('#')}
    ninja = os.path.join(build, 'build.ninja')
    try:
        lines = open(ninja, encoding='utf-8', errors='replace').read().splitlines()
    except OSError as error:
        print(f'{ninja}: {error.strerror}')
        return 2
    found = []
    used = set()
    current = None
    for line in lines:
        if line.startswith('build ') and '.o: CXX_COMPILER' in line:
            # "build OBJ: RULE SOURCE || order-only": the source is the first input.
            inputs = line.split(': ', 1)[1].split(' || ')[0].split()
            current = inputs[1] if len(inputs) > 1 else None
        elif current and line.startswith('  DEFINES = '):
            defines = line[len('  DEFINES = '):]
            if source in defines or build in defines:
                relative = os.path.relpath(current, source)
                if relative in allowed:
                    used.add(relative)
                else:
                    found.append(relative)
        elif not line.startswith('  '):
            current = None
    for relative in sorted(set(found)):
        print(f'{relative}: compiled with a macro that holds the clone\'s path')
    for relative in sorted(allowed - used):
        print(f'{relative}: in the allow list, but compiled with no such macro')
    if found or allowed - used:
        print(f'{len(set(found))} object(s) depend on the clone\'s path: find the path at run time instead')
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
