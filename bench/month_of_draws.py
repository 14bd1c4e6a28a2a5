#!/usr/bin/env python3
"""Writes a month of draws (30 days of 120 periods, 3,600 draws) as a draws file, newest
first: date,periodNo,drawTime,numbers,seedValue. The generator is seeded, so the same
seed gives the same file; the server's own simulation draws from system randomness and
cannot be repeated. For 'sscplan audit --draws FILE'."""

import argparse
import datetime
import random

PERIODS_PER_DAY = 120
MINUTES_PER_PERIOD = 12


def month_of_draws(seed, first_day, days):
    rng = random.Random(seed)
    draws = []
    for day in range(days):
        date = first_day + datetime.timedelta(days=day)
        for period in range(1, PERIODS_PER_DAY + 1):
            when = datetime.datetime.combine(date, datetime.time()) + datetime.timedelta(
                minutes=MINUTES_PER_PERIOD * (period - 1))
            numbers = "".join(str(rng.randrange(10)) for _ in range(5))
            seed_value = rng.randrange(1, 2**31)
            draws.append(f"{date:%Y%m%d},{period:03d},{when:%Y-%m-%d %H:%M:%S},{numbers},{seed_value}")
    return reversed(draws)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("output", help="the draws file to write")
    parser.add_argument("--seed", type=int, default=18, help="generator seed (default 18)")
    parser.add_argument("--days", type=int, default=30, help="days of 120 draws (default 30)")
    parser.add_argument("--first-day", default="2026-11-01", help="date of the oldest day")
    args = parser.parse_args()
    first_day = datetime.date.fromisoformat(args.first_day)
    lines = month_of_draws(args.seed, first_day, args.days)
    with open(args.output, "w", encoding="utf-8") as out:
        out.write(f"# {args.days * PERIODS_PER_DAY} simulated draws, seed {args.seed}, newest first: "
                  "date,periodNo,drawTime,numbers,seedValue\n")
        out.writelines(line + "\n" for line in lines)


if __name__ == "__main__":
    main()
