#!/usr/bin/env python3
"""Writes synthetic GSM-90 day files and a site metadata file for magwex.

Without --days it writes the bundled example (examples/gsm90, examples/site.met):

  20220829.G90  a full day, 86400 one-second readings
  20220830.G90  21:00:00 to 23:59:59 with a gap from 22:00:00 to 22:14:59; its
                last line is the first part of the record of 31.08 00:00:00
  20220831.G90  begins with the rest of that record, then 00:00:01 to
                02:59:59, with CR LF line ends

With --days N it writes N full days from 1 August 2022 on, with a gap in every
fifth day, the midnight record split across every third day boundary and CR LF
line ends in every seventh day: input for the benchmark. --layout NAME writes
their records in another of the layouts that the day-file rules admit (see
LAYOUTS; "example" is the default), each 46 characters.

The values are a quiet-day total field around 49000 nT. The output depends only
on the arguments: every day draws its noise from a generator seeded with its
date. Existing files of the same names are replaced; nothing else is removed.
"""

import argparse
import datetime
import math
import os
import random
import sys

RECORD = 46  # bytes of one record
SPLIT = 26  # a split record leaves this many bytes in the earlier file
DAY = 86400

HERE = os.path.dirname(os.path.abspath(__file__))

SITE = [
    "EXS Example Station",
    "52.0733",
    "20.8003",
    "108",
    "GSM-90 total field, synthetic example data",
]


def clock(day, second):
    return datetime.datetime.combine(day, datetime.time()) + datetime.timedelta(seconds=second)


# The record layouts: date (month first), time and value, then fields that
# the converter ignores; each function makes the 46 characters of one record
# from its time, its value and a counter.
LAYOUTS = {
    # 08/31/2022 235959.00  49234.12  99  0000000000
    "example": lambda t, v, n: "%02d/%02d/%04d %02d%02d%02d.00  %8.2f  99  %010d" % (
        t.month, t.day, t.year, t.hour, t.minute, t.second, v, n),
    # one blank between the fields, '-' in the date, no fraction
    "single": lambda t, v, n: "%02d-%02d-%04d %02d%02d%02d %8.2f 99 %016d" % (
        t.month, t.day, t.year, t.hour, t.minute, t.second, v, n),
    # tabs, three decimals in the time and the value (CR LF on every day)
    "tabs": lambda t, v, n: "%02d/%02d/%04d\t%02d%02d%02d.%03d\t%9.3f\t99\t%011d" % (
        t.month, t.day, t.year, t.hour, t.minute, t.second, n % 1000, v, n),
    # '.' in the date, runs of blanks, a one-decimal value
    "dots": lambda t, v, n: "%02d.%02d.%04d  %02d%02d%02d.%03d   %7.1f  99  %08d" % (
        t.month, t.day, t.year, t.hour, t.minute, t.second, n % 1000, v, n),
    # seven fraction digits, a signed value
    "seven": lambda t, v, n: "%02d/%02d/%04d %02d%02d%02d.%07d %+9.2f 99 %07d" % (
        t.month, t.day, t.year, t.hour, t.minute, t.second, n % 10000000, v, n),
    # leading blanks, a value of six decimals, no further field
    "wide": lambda t, v, n: "  %02d/%02d/%04d   %02d%02d%02d.%d   %13.6f       " % (
        t.month, t.day, t.year, t.hour, t.minute, t.second, n % 10, v),
    # a negative value with a tab before it and a letter field
    "negative": lambda t, v, n: "%02d/%02d/%04d %02d%02d%02d.%d\t%9.2f  Q  %012d" % (
        t.month, t.day, t.year, t.hour, t.minute, t.second, n % 10, -v, n),
}
CRLF_LAYOUTS = {"tabs"}

layout = LAYOUTS["example"]


def record(day, second, value):
    """One 46-byte record in the chosen layout."""
    text = layout(clock(day, second), value, second % DAY)
    assert len(text) == RECORD, text
    return text


class Field:
    """Total field of one day: daily variation, slow pulsations and noise."""

    def __init__(self, day):
        self.day = day
        self.rng = random.Random(day.toordinal())
        self.walk = 0.0

    def value(self, second):
        s = second / DAY
        self.walk = 0.995 * self.walk + (self.rng.random() - 0.5) * 0.2
        return (49000.0 + 18.0 * math.sin(2 * math.pi * (s - 0.3)) +
                4.0 * math.sin(2 * math.pi * second / 5400.0) + self.walk +
                (self.rng.random() - 0.5) * 0.04)


def readings(day, seconds):
    """Records of the day at the given seconds from its midnight, in order.
    Second 86400 is the midnight record of the next day; its value comes
    from the next day's field, as written there."""
    here, nxt = Field(day), None
    out = []
    for s in seconds:
        if s < DAY:
            out.append(record(day, s, here.value(s)))
        else:
            nxt = nxt or Field(day + datetime.timedelta(days=1))
            out.append(record(day, s, nxt.value(s - DAY)))
    return out


def write_day(directory, day, lines, head="", tail="", crlf=False):
    """Writes a day file: head (the rest of a split record) as its first line,
    the records, and tail (the start of one) as its last line, without a line
    feed."""
    end = "\r\n" if crlf else "\n"
    parts = ([head] if head else []) + lines
    text = "".join(line + end for line in parts) + tail
    name = day.strftime("%Y%m%d") + ".G90"
    with open(os.path.join(directory, name), "w", newline="") as f:
        f.write(text)


def write_met(path):
    with open(path, "w", newline="") as f:
        f.write("".join(line + "\n" for line in SITE))


def example(directory):
    d1 = datetime.date(2022, 8, 29)
    d2, d3 = d1 + datetime.timedelta(days=1), d1 + datetime.timedelta(days=2)
    write_day(directory, d1, readings(d1, range(DAY)))

    evening = [s for s in range(21 * 3600, DAY) if not 22 * 3600 <= s < 22 * 3600 + 900]
    night = readings(d3, range(3 * 3600))
    midnight = night.pop(0)
    write_day(directory, d2, readings(d2, evening), tail=midnight[:SPLIT])
    write_day(directory, d3, night, head=midnight[SPLIT:], crlf=True)


def archive(directory, days, args_layout):
    first = datetime.date(2022, 8, 1)
    for n in range(days):
        day = first + datetime.timedelta(days=n)
        seconds = list(range(DAY))
        if n % 5 == 4:  # a gap of a few minutes, later in the day each time
            start = 3600 * (1 + n % 22)
            seconds = [s for s in seconds if not start <= s < start + 300 + 60 * (n % 7)]
        split_before = n > 0 and n % 3 == 0
        split_after = (n + 1) % 3 == 0 and n + 1 < days
        lines = readings(day, seconds)
        head = lines.pop(0)[SPLIT:] if split_before else ""
        tail = readings(day, [DAY])[0][:SPLIT] if split_after else ""
        write_day(directory, day, lines, head=head, tail=tail,
                  crlf=n % 7 == 6 or args_layout in CRLF_LAYOUTS)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--days", type=int, help="write this many full days instead of the example")
    ap.add_argument("--out", default=os.path.join(HERE, "gsm90"), help="directory of the day files")
    ap.add_argument("--met", default=os.path.join(HERE, "site.met"), help="metadata file to write")
    ap.add_argument("--layout", default="example", choices=sorted(LAYOUTS),
                    help="record layout of the days written with --days")
    args = ap.parse_args()
    global layout
    layout = LAYOUTS[args.layout]
    if args.days is not None and args.days < 1:
        sys.exit("--days must be at least 1")
    os.makedirs(args.out, exist_ok=True)
    if args.days is None:
        example(args.out)
    else:
        archive(args.out, args.days, args.layout)
    write_met(args.met)


if __name__ == "__main__":
    main()
