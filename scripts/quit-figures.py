#!/usr/bin/env python3
"""Times the studio's quit on a desktop with a tray, for two builds side by side, interleaved.

Run it inside a test session with a tray:
    ZUNO_TEST_TRAY=1 scripts/test-session.sh scripts/quit-figures.py [options]

Each run starts a studio on the pattern camera (ZUNOCAM_VIRTUAL_CAMERA=pattern) in a home of its own,
waits for its tray item, opens the camera mirror from the tray menu (which starts the camera), lets it
run a moment, then quits by the tray menu's Quit or by SIGTERM, and times the quit from that moment to
the process's end. A forced end is the studio's own line "did not end within". "--plain" runs quit
with nothing open instead. Prints each run, then median / worst time, exit statuses and forced ends
per build and way.
"""

import argparse
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

WATCHER = "org.kde.StatusNotifierWatcher"


def gdbus(*arguments, timeout=5):
    done = subprocess.run(["gdbus", "call", "--session", *arguments], capture_output=True, text=True,
                          timeout=timeout)
    return done.stdout if done.returncode == 0 else None


def item_of(pid):
    """The tray item's service and menu path of the process `pid`, or None."""
    listed = gdbus("--dest", WATCHER, "--object-path", "/StatusNotifierWatcher", "--method",
                   "org.freedesktop.DBus.Properties.Get", WATCHER, "RegisteredStatusNotifierItems")
    if not listed:
        return None
    for entry in re.findall(r"'([^']+)'", listed):
        service, _, path = entry.partition("/")
        path = "/" + path if path else "/StatusNotifierItem"
        owner = gdbus("--dest", "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus", "--method",
                      "org.freedesktop.DBus.GetConnectionUnixProcessID", service)
        if not owner or int(re.search(r"uint32 (\d+)", owner).group(1)) != pid:
            continue
        menu = gdbus("--dest", service, "--object-path", path, "--method", "org.freedesktop.DBus.Properties.Get",
                     "org.kde.StatusNotifierItem", "Menu")
        found = re.search(r"objectpath '([^']+)'", menu or "")
        if found:
            return service, found.group(1)
    return None


def menu_ids(service, menu):
    """The menu's item ids by label."""
    layout = gdbus("--dest", service, "--object-path", menu, "--method", "com.canonical.dbusmenu.GetLayout",
                   "--", "0", "-1", "[]") or ""
    ids = {}
    for item, body in re.findall(r"\((\d+), \{([^}]*)\}", layout):
        label = re.search(r"'label': <'([^']*)'>", body)
        if label:
            ids[label.group(1)] = int(item)
    return ids


def click(service, menu, item):
    return gdbus("--dest", service, "--object-path", menu, "--method", "com.canonical.dbusmenu.Event",
                 "--", str(item), "clicked", "<0>", "0") is not None


def mirror_mapped():
    tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True).stdout
    for line in tree.splitlines():
        if '"ZunoCam Camera Mirror"' in line:
            window = line.split()[0]
            state = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True).stdout
            if "IsViewable" in state:
                return True
    return False


def one_run(binary, way, plain, settle):
    """(seconds from the quit to the end, exit status, forced end) of one studio, or raises."""
    home = tempfile.mkdtemp(prefix="zuno-quit-")
    environment = dict(os.environ, HOME=home, XDG_CONFIG_HOME=home + "/.config",
                       XDG_DATA_HOME=home + "/.local/share", XDG_CACHE_HOME=home + "/.cache",
                       XDG_STATE_HOME=home + "/.local/state", TMPDIR=home, QT_QPA_PLATFORM="xcb",
                       ZUNOCAM_VIRTUAL_CAMERA="pattern")
    errors = open(os.path.join(home, "stderr"), "w+")
    studio = subprocess.Popen([binary], env=environment, stdout=subprocess.DEVNULL, stderr=errors)
    try:
        found = None
        start = time.monotonic()
        while not found and time.monotonic() - start < 30:
            if studio.poll() is not None:
                raise RuntimeError("the studio ended before its tray item came")
            found = item_of(studio.pid)
            if not found:
                time.sleep(0.1)
        if not found:
            raise RuntimeError("no tray item within 30 s (is the stand-in watcher running?)")
        service, menu = found
        ids = menu_ids(service, menu)
        quit_id = ids.get("Quit", ids.get("Çıkış"))
        mirror_id = next((item for label, item in ids.items() if label.endswith("+M)")), None)
        if quit_id is None or mirror_id is None:
            raise RuntimeError("the tray menu lacks Quit or the mirror: %s" % sorted(ids))
        if not plain:
            if not click(service, menu, mirror_id):
                raise RuntimeError("the mirror's menu item did not answer")
            shown = time.monotonic()
            while not mirror_mapped():
                if time.monotonic() - shown > 15:
                    raise RuntimeError("the mirror did not show")
                time.sleep(0.1)
        time.sleep(settle)
        quit_at = time.monotonic()
        if way == "tray":
            click(service, menu, quit_id)
        else:
            os.kill(studio.pid, signal.SIGTERM)
        try:
            code = studio.wait(timeout=30)
        except subprocess.TimeoutExpired:
            studio.kill()
            studio.wait()
            code = "killed"
        seconds = time.monotonic() - quit_at
        errors.seek(0)
        said = errors.read()
        status = 128 - code if isinstance(code, int) and code < 0 else code
        return seconds, status, "did not end within" in said
    finally:
        if studio.poll() is None:
            studio.kill()
            studio.wait()
        errors.close()
        shutil.rmtree(home, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--before", default="/work/main/build/bin/ZunoCam", help="the build before")
    parser.add_argument("--after", default=os.path.join(os.path.dirname(__file__), "..", "build", "bin", "ZunoCam"),
                        help="the build after")
    parser.add_argument("--runs", type=int, default=20, help="quits per build and way (20)")
    parser.add_argument("--ways", default="tray,sigterm", help="tray, sigterm or both (tray,sigterm)")
    parser.add_argument("--plain", action="store_true", help="quit with nothing open (no mirror)")
    parser.add_argument("--settle", type=float, default=2.0, help="seconds with the mirror open (2)")
    options = parser.parse_args()
    options.runs = min(max(options.runs, 1), 200)
    builds = {"before": os.path.abspath(options.before), "after": os.path.abspath(options.after)}
    ways = [way for way in options.ways.split(",") if way in ("tray", "sigterm")]
    results = {}
    for run in range(options.runs):
        for way in ways:
            for build, binary in builds.items():
                try:
                    seconds, status, forced = one_run(binary, way, options.plain, options.settle)
                except Exception as error:  # said and counted, never taken for a quit
                    print("%-6s %-7s run %2d: failed: %s" % (build, way, run + 1, error), flush=True)
                    results.setdefault((build, way), []).append(None)
                    continue
                print("%-6s %-7s run %2d: %.2f s, status %s%s" % (build, way, run + 1, seconds, status,
                      ", forced end" if forced else ""), flush=True)
                results.setdefault((build, way), []).append((seconds, status, forced))
    print("\n%s, %d runs each:" % ("nothing open" if options.plain else "mirror open, camera live", options.runs))
    for (build, way), rows in sorted(results.items(), key=lambda entry: (entry[0][1], entry[0][0] != "before")):
        done = [row for row in rows if row]
        times = [row[0] for row in done]
        statuses = {}
        for row in done:
            statuses[row[1]] = statuses.get(row[1], 0) + 1
        print("%-6s %-7s median %.2f s, worst %.2f s, forced ends %d, statuses %s, failed runs %d" % (
            build, way, statistics.median(times) if times else float("nan"), max(times) if times else float("nan"),
            sum(1 for row in done if row[2]), dict(sorted(statuses.items(), key=str)), len(rows) - len(done)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
