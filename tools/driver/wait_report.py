#!/usr/bin/python3
"""Sums a driver wait log (KYR_WAIT_LOG, see kyr_driver.WaitRecord).

    python3 tools/driver/wait_report.py <log> [--near 0.9] [--top 40]

Prints each entry's seconds in waits of its own (nesting 0), then the waits
that ran to their bound or near it (`--near`: the share of the bound), with
pauses, grouped by where they were called and what they waited for: how
often, how many seconds in all, the entries. Waits inside a retry are
listed too (their bound is a patience, not a fault) but not summed twice
into an entry's seconds.
"""
import argparse
import collections
import sys

FIELDS = ("entry", "depth", "ended", "seconds", "bound", "site", "what")


def read_log(path):
    """The log's records as dicts; a line that is not a record is named on
    stderr and left out."""
    records = []
    with open(path, encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            parts = line.rstrip("\n").split("\t")
            try:
                if len(parts) != len(FIELDS):
                    raise ValueError("%d fields" % len(parts))
                record = dict(zip(FIELDS, parts))
                record["depth"] = int(record["depth"])
                record["seconds"], record["bound"] = float(record["seconds"]), float(record["bound"])
            except ValueError as error:
                print("wait_report: line %d of %s is no record (%s)" % (number, path, error), file=sys.stderr)
                continue
            records.append(record)
    return records


def at_bound(record, near):
    return record["ended"] in ("bound", "pause") or (
        record["ended"] == "condition" and record["bound"] > 0 and record["seconds"] >= near * record["bound"])


def summary(records, near=0.9):
    """(per entry: [waits, seconds, seconds at or near a bound]; the waits
    at or near their bound grouped by (site, what, ended): [count, seconds,
    entries]), both sorted by their seconds."""
    entries = collections.defaultdict(lambda: [0, 0.0, 0.0])
    groups = collections.defaultdict(lambda: [0, 0.0, set()])
    for r in records:
        if r["depth"] == 0:
            e = entries[r["entry"]]
            e[0] += 1
            e[1] += r["seconds"]
            e[2] += r["seconds"] if at_bound(r, near) else 0.0
        if at_bound(r, near):
            ended = r["ended"] if r["ended"] != "condition" else "near bound"
            g = groups[(r["site"], r["what"], ended, r["depth"] > 0)]
            g[0] += 1
            g[1] += r["seconds"]
            g[2].add(r["entry"])
    by_seconds = lambda item: -item[1][1]  # noqa: E731
    return sorted(entries.items(), key=by_seconds), sorted(groups.items(), key=by_seconds)


def quiet_waits(records):
    """The waits for a quiet screen box by how they ended ("sign": the
    program's idle sign and two looks that agree; "condition": the quiet
    window): {ended: [count, seconds]}."""
    ways = collections.defaultdict(lambda: [0, 0.0])
    for r in records:
        if "unchanged for" in r["what"]:
            ways[r["ended"]][0] += 1
            ways[r["ended"]][1] += r["seconds"]
    return dict(ways)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("log")
    parser.add_argument("--near", type=float, default=0.9)
    parser.add_argument("--top", type=int, default=40)
    args = parser.parse_args()
    records = read_log(args.log)
    entries, groups = summary(records, args.near)
    print("%-40s %6s %9s %9s" % ("entry", "waits", "seconds", "at bound"))
    for name, (count, seconds, bound) in entries:
        print("%-40s %6d %9.1f %9.1f" % (name, count, seconds, bound))
    print("\nwaits at or near their bound (inner: inside a retry or another wait)")
    for (site, what, ended, inner), (count, seconds, names) in groups[:args.top]:
        print("%7.1f s %4d x %-10s%s %s\n            %s [%s]" % (
            seconds, count, ended, " inner" if inner else "", site, what[:110], ", ".join(sorted(names))[:160]))
    total = sum(g[1] for (_, _, _, inner), g in groups if not inner)
    print("\nin all, waits of their own at or near their bound: %.1f s" % total)
    for ended, (count, seconds) in sorted(quiet_waits(records).items()):
        print("waits for a quiet box ended by %-9s %5d, %7.1f s" % (ended, count, seconds))


if __name__ == "__main__":
    main()
