#!/usr/bin/python3
"""Fails, naming the file and the line, when a C++ source or header below a Tests/ folder uses one of
QtTest's checks: QVERIFY, QCOMPARE, QTRY_*, QFAIL, QEXPECT_FAIL, QSKIP, QTEST and their kin. The
tests run under GoogleTest, which never hears of them: a failing one only writes to QtTest's log and
returns from the test, which then passes. Assert with ASSERT_/EXPECT_ and wait with waitUntil().
Sources are read through scripts/cpp_source_reader.py (comments and literals are not code; TestData
folders and the build trees at the top are skipped).
  scripts/check-test-asserts.py [ROOT]   (default: this repository)"""
import os
import re
import sys

sys.dont_write_bytecode = True  # the tree stays as it is
import cpp_source_reader as reader  # noqa: E402

CHECK = re.compile(r'(?<![A-Za-z0-9_])(QVERIFY\w*|QCOMPARE\w*|QTRY_\w+|QFAIL|QEXPECT_FAIL|QSKIP|QTEST)\s*\(')

args = reader.usage(__doc__, sys.argv, 1)
root = args[0] if args else os.path.join(os.path.dirname(__file__), '..')
if not os.path.isdir(root):
    reader.fail('check-test-asserts', f'cannot enter {root}')
tests = [p for p in reader.sources(root, skipped=('TestData',)) if 'Tests' in p.split(os.sep)[:-1]]
if not tests:
    reader.fail('check-test-asserts', f'no test sources below {root}')
count = 0
for path in tests:
    for line, match in reader.read(root, path).find(CHECK):
        print(f"{path}:{line}: QtTest's {match.group(1)} never fails a GoogleTest")
        count += 1
if count:
    print(f'{count} QtTest check(s) in GoogleTest sources: use ASSERT_/EXPECT_, and waitUntil() to wait')
    sys.exit(1)
print(f'no QtTest checks in the {len(tests)} test sources')
