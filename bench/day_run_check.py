#!/usr/bin/env python3
"""The logs of a day run (bench/day_run.sh), read as a user reads them from the state folder:

- the event log: the seeded lines of an earlier day untouched at the head of ae_eventlog.bak, the
  roll at 500 KiB, every line of the day well formed in the old and the new file, none reported
  lost, the time going forward within each run of the controller (its clock starts at its power-up),
  and the starts and trips of the day present;
- the trend log: each print kept aside after a trip and the two files of the slots whole (head,
  one record per variable, every sample block as long as its count says, nothing after the last),
  every variable with the same number of samples, the recording reaching back to its start or
  filling the buffer, and the trip in it;
- the value log: whole, and its save count grown by exactly the saves of the last run, from the
  count the controller restored at its start.
"""
import argparse
import calendar
import glob
import os
import re
import struct
import sys

failures = []


def fail(text):
    failures.append(text)
    print("day_run_check: FAIL: " + text)


def say(text):
    print("day_run_check: " + text)


MONTHS = {m: k + 1 for k, m in enumerate("Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec".split())}
LINE = re.compile(r"^(\d+)-([A-Z][a-z][a-z])-(\d\d) (\d\d):(\d\d):(\d\d)\.(\d{3,4}),(.+),,(\d+)$")
ROLL_BYTES = 512000
BATCH_BYTES = 20 * 256  # at most 20 lines of at most 256 bytes are written after the roll check


def line_time(match):
    y, mon, d, h, mi, s, ms = match.group(1, 2, 3, 4, 5, 6, 7)
    return calendar.timegm((int(y), MONTHS[mon], int(d), int(h), int(mi), int(s))) + int(ms) / 1000.0


def check_event_log(apps, state, args):
    seed = open(os.path.join(state, "eventlog.seed"), "rb").read()
    current = open(os.path.join(apps, "ae_eventlog.csv"), "rb").read()
    bak_path = os.path.join(apps, "ae_eventlog.bak")
    if not os.path.exists(bak_path):
        fail("the event log did not roll over (no ae_eventlog.bak)")
        return
    bak = open(bak_path, "rb").read()
    if not bak.startswith(seed):
        fail("ae_eventlog.bak does not begin with the seeded lines")
        return
    if not ROLL_BYTES <= len(bak) < ROLL_BYTES + BATCH_BYTES:
        fail("ae_eventlog.bak has %d bytes, the roll comes at %d" % (len(bak), ROLL_BYTES))
    if len(current) >= ROLL_BYTES:
        fail("ae_eventlog.csv has %d bytes and did not roll" % len(current))
    day = (bak[len(seed):] + current).decode("ascii")
    if not day.endswith("\n"):
        fail("the event log does not end with a whole line")
    lines = day.splitlines()
    runs, last, lost, cleared = 0, None, 0, 0
    counts = {}
    for k, text in enumerate(lines):
        if "events were not captured" in text:
            lost += 1
            continue
        m = LINE.match(text)
        if not m:
            fail("event line %d is not well formed: %r" % (k + 1, text))
            continue
        t = line_time(m)
        if m.group(1) == "1970":  # an entry a reset cleared before the log task wrote it
            cleared += 1
            continue
        if last is None or t < last - 1.0:
            # A run of the controller begins: its clock starts at the power-up's date.
            runs += 1
            last = t
        last = max(last, t)
        key = m.group(8)
        counts[key] = counts.get(key, 0) + 1
    if lost:
        fail("%d lines report events that were not captured" % lost)
    power_up = counts.get("SHUTDOWNS.ANY.SEL_8,TRIP_008 Power Up Trip", 0)
    tunable = sum(n for key, n in counts.items() if key.startswith("SHUTDOWNS.ANY.SEL_") and "Tunable" in key)
    resets = counts.get("SHUTDOWNS.ANY,Reset command activated", 0)
    if runs != args.runs:
        fail("the event log shows %d runs of the controller, there were %d" % (runs, args.runs))
    if power_up < args.app_starts:
        fail("%d power-up trips logged for %d application starts" % (power_up, args.app_starts))
    if tunable != args.trips:
        fail("%d tunable trips logged, the day had %d" % (tunable, args.trips))
    if resets < args.starts:
        fail("%d resets logged for %d starts" % (resets, args.starts))
    say("event log: rolled at %d bytes into ae_eventlog.bak; the day wrote %d lines (%d in the old file, "
        "%d in the new), %d runs of the controller, %d power-up trips, %d tunable trips, %d resets, "
        "%d lines of entries cleared before they were written, none lost"
        % (len(bak), len(lines), bak[len(seed):].count(b"\n"), current.count(b"\n"), runs, power_up, tunable,
           resets, cleared))


def cstring(data, at):
    end = data.index(b"\0", at)
    return data[at:end].decode("latin-1"), end + 1


def read_trend(path):
    """The print as (head time, {tag: (type, interval, samples)}); raises ValueError when not whole."""
    data = open(path, "rb").read()
    if data[:40] != b"Varnholt Binary Datalog File (MOTOROLA)\0":
        raise ValueError("title")
    if data[40:44] != bytes.fromhex("3F8CCCCD"):
        raise ValueError("version")
    (head,) = struct.unpack(">I", data[44:48])
    name, at = cstring(data, 48)
    if name != "DATALOG_SLOW_TREND_DLOG":
        raise ValueError("log name " + name)
    seconds, micros, count, text = struct.unpack(">iIII", data[at:at + 16])
    if head != len(name) + 1 + 16 + text:
        raise ValueError("head length")
    at += 16 + text
    if data[at - 2:at] != b"\r\0":
        raise ValueError("system text")
    variables = {}
    for _ in range(count):
        (length,) = struct.unpack(">I", data[at:at + 4])
        start = at + 4
        display, p = cstring(data, start)
        tag, p = cstring(data, p)
        kind, p = cstring(data, p)
        interval, n, origin = struct.unpack(">III", data[p:p + 12])
        p += 12
        if p - start != length:
            raise ValueError("variable head length of " + tag)
        if kind in ("A4", "I4"):
            block = data[p:p + 4 * n]
            if len(block) != 4 * n:
                raise ValueError("samples of " + tag)
            samples = struct.unpack(">%d%s" % (n, "f" if kind == "A4" else "i"), block)
            p += 4 * n
        elif kind == "b":
            words = (n + 31) // 32
            block = data[p:p + 4 * words]
            if len(block) != 4 * words:
                raise ValueError("samples of " + tag)
            bits = struct.unpack(">%dI" % words, block)
            samples = [(bits[k // 32] >> (31 - k % 32)) & 1 for k in range(n)]
            p += 4 * words
        else:
            raise ValueError("type " + kind)
        variables[tag] = (kind, interval, samples)
        at = p
    if at != len(data):
        raise ValueError("%d bytes after the last variable" % (len(data) - at))
    return seconds + micros / 1e6, variables


def check_trend(apps, state):
    prints = sorted(glob.glob(os.path.join(state, "prints", "*.log")))
    slots = sorted(glob.glob(os.path.join(apps, "TREND_DLOG*.log")))
    if len(prints) < 2:
        fail("%d trend prints kept aside, the day had two trips" % len(prints))
    if len(slots) != 2:
        fail("the trend log's slots hold %d files, not 2 (TREND_DLOG1.log and TREND_DLOG2.log)" % len(slots))
    for path in prints + slots:
        label = os.path.relpath(path, state)
        try:
            start, variables = read_trend(path)
        except (ValueError, struct.error) as e:
            fail("trend file %s is not whole: %s" % (label, e))
            continue
        counts = {len(v[2]) for v in variables.values()}
        intervals = {v[1] for v in variables.values()}
        if len(counts) != 1:
            fail("trend file %s: the variables hold different numbers of samples %s" % (label, sorted(counts)))
            continue
        n = counts.pop()
        interval = max(intervals)
        speed = variables.get("DATALOG_SLOW.SPEED.A_NAME", ("", 0, []))[2]
        tripped = variables.get("DATALOG_SLOW.TURB_TRIP.B_NAME", ("", 0, []))[2]
        if n == 0:
            # An application start stops the log, which prints the empty buffer.
            say("trend file %s: %d variables, no samples (the print at an application start)" % (label, len(variables)))
            continue
        line = "trend file %s: %d variables, %d samples each at %d ms (%.0f s, stopped at %.0f s of its run), speed up to %.0f rpm" % (
            label, len(variables), n, interval, n * interval / 1000.0, start - 1577836800, max(speed))
        if path in prints:
            # A trip print: the turbine at speed, then the trip standing to the end of the recording,
            # which spans from the start to 20 s after the trip, or the whole buffer.
            if not speed or max(speed) < 2990 or not tripped or tripped[-1] != 1 or speed[-1] > max(speed) - 300:
                fail(line + ": the trip is not in it")
                continue
            trip_at = len(tripped) - tripped[::-1].index(0)
            # Outside continuous mode the head's time stamp is the time the recording stopped.
            started, tripped_time, capacity = (float(v) for v in open(path[:-4] + ".span").read().split())
            period = interval / 1000.0
            recorded = n * period
            began = start - recorded
            line += ", the trip at sample %d, stopped %.1f s after the trip" % (trip_at, start - tripped_time)
            wrapped = recorded > capacity - period
            if not 20.0 <= start - tripped_time <= 22.0:
                fail(line + ": the recording did not stop 20 s after the trip")
            elif abs(began + trip_at * period - tripped_time) > 2 * period:
                fail(line + ": the trip's sample is not at the trip's time (samples lost or added)")
            elif wrapped and recorded > capacity + period:
                fail(line + ": more than the buffer's %.0f s" % capacity)
            elif not wrapped and not began <= started + 1.5:
                fail(line + ": the recording began %.1f s after the start" % (began - started))
            else:
                line += ", %s" % ("the whole buffer of %.0f s" % capacity if wrapped else
                                   "begun %.1f s from the start command" % (began - started))
        say(line)


NV_HEAD = b"NVLog Variables Save File (Binary Format)\n"


def read_value_log(path):
    data = open(path, "rb").read()
    if not data.startswith(NV_HEAD):
        raise ValueError("heading")
    second = data.index(b"\n", len(NV_HEAD)) + 1
    last, count = struct.unpack(">ii", data[second:second + 8])
    if len(data) != second + 8 + 4 * (last + 1):
        raise ValueError("%d bytes for %d slots" % (len(data), last + 1))
    return count, struct.unpack(">%df" % (last + 1), data[second + 8:])


def check_value_log(apps, state, args):
    try:
        before, _ = read_value_log(os.path.join(state, "value-log.run2"))
        after, slots = read_value_log(os.path.join(apps, "6402-1183_a.nlg"))
    except (OSError, ValueError, struct.error) as e:
        fail("the value log is not whole: %s" % e)
        return
    if args.restored != before:
        fail("the controller restored the save count %d, the value log held %d" % (args.restored, before))
    # The last run saves at its trip and each hour from the save period on.
    periodic = max(0, (args.run3 - 3600 * args.save_hours) // 3600 + 1)
    expected = periodic + 1
    if after - before != expected:
        fail("the value log was saved %d times in the last run, expected %d (%d periodic and the trip)"
             % (after - before, expected, periodic))
    say("value log: %d slots, save count %d after run 2 (restored %d), %d at the end (%d saves in the last run)"
        % (len(slots), before, args.restored, after, after - before))


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--apps", required=True)
    p.add_argument("--state", required=True)
    p.add_argument("--starts", type=int, required=True)
    p.add_argument("--trips", type=int, required=True)
    p.add_argument("--runs", type=int, default=4)
    p.add_argument("--app-starts", type=int, default=5)
    p.add_argument("--restored", type=int, required=True)
    p.add_argument("--run3", type=int, required=True)
    p.add_argument("--save-hours", type=int, required=True)
    args = p.parse_args()
    check_event_log(args.apps, args.state, args)
    check_trend(args.apps, args.state)
    check_value_log(args.apps, args.state, args)
    if failures:
        print("day_run_check: %d failures" % len(failures))
        return 1
    print("day_run_check: the logs are complete")
    return 0


if __name__ == "__main__":
    sys.exit(main())
