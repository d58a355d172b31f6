#!/usr/bin/env python3
"""Writes Quorvex result files of a study: one tab-separated file per participant.

Without options it writes the small example study kept in examples/ (a few
participants, both header layouts, all four response codes). With options it
writes a large synthetic study for tests and benchmarks; the same seed always
gives the same files.

    tools/make-study.py                      # the examples/ study
    tools/make-study.py --participants 1000 --trials 1000 --columns 20 \\
        --out /tmp/study --seed 7
"""

import argparse
import os
import random
import sys

CODES = ["C", "E", "NR", "SC"]
CODE_WEIGHTS = [80, 12, 4, 4]
WORDS = ["table", "garden", "river", "candle", "pencil", "window", "planet", "orange",
         "blanket", "ladder", "mirror", "basket", "flower", "hammer", "castle", "button"]
NONWORDS = ["tible", "gardon", "rivel", "cendle", "pondil", "wintow", "plaset", "orenge"]


class Layout:
    """The columns of a result file: two title lines and how to fill each cell."""

    def __init__(self, extra_variables, extra_codes, onset=False):
        self.upper = ["Participant", "Block", "Trial", "Stimulus", "Congruency"]
        self.lower = ["Name", "Name", "Name", "(Trial Variable)", "(Trial Variable)"]
        for i in range(extra_variables):
            self.upper.append("Variable %d" % (i + 1))
            self.lower.append("(Trial Variable)")
        # The time since the start of the run, mostly distinct over a study.
        if onset:
            self.upper.append("Trial")
            self.lower.append("Onset")
        self.upper += ["Pressed Or", "", "Error", "Reaction", "Response", ""]
        self.lower += ["Released", "Key", "Code", "Time", "Code", "Confidence"]
        for i in range(extra_codes):
            self.upper.append("")
            self.lower.append("Marker %d" % (i + 1))
        self.extra_variables = extra_variables
        self.extra_codes = extra_codes
        self.onset = onset

    @staticmethod
    def for_columns(columns):
        base = 12
        extra = max(0, columns - base)
        return Layout(extra // 2, extra - extra // 2, True)


def reaction_time(rng, code, decimals):
    if code == "NR":
        return "2000"
    mean = 620 if code == "C" else 760 if code == "E" else 910
    rt = max(180.0, rng.gauss(mean, 140))
    if decimals and rng.random() < 0.1:
        return "%.1f" % rt
    return str(int(rt))


def rows(rng, layout, participant, blocks, trials, decimals):
    onset = rng.uniform(0, 5000) if layout.onset else 0.0
    for block in blocks:
        for t in range(trials):
            lexical = rng.random() < 0.5
            stimulus = rng.choice(WORDS if lexical else NONWORDS)
            code = rng.choices(CODES, CODE_WEIGHTS)[0]
            correct_key = "F" if lexical else "J"
            other_key = "J" if lexical else "F"
            if code == "NR":
                pressed, key, response = "", "", ""
            elif code == "E":
                pressed, key, response = "Pressed", other_key, str(ord(other_key))
            else:
                pressed, key, response = "Pressed", correct_key, str(ord(correct_key))
            cells = [participant, block, "Trial %d" % (t + 1), stimulus,
                     rng.choice(["congruent", "incongruent"])]
            cells += [rng.choice(["low", "mid", "high"]) for _ in range(layout.extra_variables)]
            if layout.onset:
                onset += rng.uniform(1500, 3500)
                cells.append("%.1f" % onset)
            cells += [pressed, key, code, reaction_time(rng, code, decimals), response,
                      str(rng.randint(1, 5))]
            cells += [rng.choice(["a", "b", "c", "d"]) for _ in range(layout.extra_codes)]
            yield cells


def keyed_header(experiment, date, participant):
    return [".Experiment Name\t" + experiment, ".Date\t" + date,
            ".Participant\t" + participant, ".Software Version\t4.0.1", ".", ""]


def fixed_header(experiment, date):
    return ["Quorvex Experiment Results", experiment, date, ""]


def write_file(path, header, layout, body, line_end="\n"):
    lines = header + ["\t".join(layout.upper), "\t".join(layout.lower)]
    lines += ["\t".join(cells) for cells in body]
    with open(path, "w", encoding="utf-8", newline="") as out:
        out.write(line_end.join(lines) + line_end)


def small_study(out):
    """A handful of files showing both header layouts and the usual columns."""
    rng = random.Random(2023)
    experiment = "Lexical Decision"
    layout = Layout(0, 0)
    blocks = ["Practice", "Block 1", "Block 2"]
    files = [
        ("lexical_P01.txt", keyed_header(experiment, "2023-02-10", "P01"), "P01", "\n"),
        ("lexical_P02.txt", keyed_header(experiment, "2023-02-11", "P02"), "P02", "\r\n"),
        ("lexical_P03.txt", fixed_header(experiment, "13/02/2023"), "P03", "\n"),
    ]
    for name, header, participant, line_end in files:
        body = rows(rng, layout, participant, blocks, 8, True)
        write_file(os.path.join(out, name), header, layout, body, line_end)
    # A second experiment with a wider layout, for combined views of two names.
    wide = Layout(1, 1)
    body = rows(rng, wide, "P01", ["Block 1", "Block 2"], 10, True)
    write_file(os.path.join(out, "stroop_P01.txt"),
               keyed_header("Stroop", "2023-03-02", "P01"), wide, body)


def large_study(out, participants, trials, columns, seed):
    rng = random.Random(seed)
    layout = Layout.for_columns(columns)
    blocks = ["Block %d" % (b + 1) for b in range(4)]
    per_block = max(1, trials // len(blocks))
    for p in range(participants):
        participant = "P%04d" % (p + 1)
        if p % 5 == 4:
            header = fixed_header("Synthetic Study", "10/02/2023")
        else:
            header = keyed_header("Synthetic Study", "2023-02-10", participant)
        body = rows(rng, layout, participant, blocks, per_block, True)
        write_file(os.path.join(out, "synthetic_%s.txt" % participant), header, layout, body)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--participants", type=int)
    parser.add_argument("--trials", type=int, default=100, help="trials per participant")
    parser.add_argument("--columns", type=int, default=12, help="columns per file (12 or more)")
    parser.add_argument("--out", help="folder to write into")
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args(argv)
    here = os.path.dirname(os.path.abspath(__file__))
    if args.participants is None:
        out = args.out or os.path.join(here, "..", "examples")
        os.makedirs(out, exist_ok=True)
        small_study(out)
        return 0
    if not args.out:
        parser.error("--out is needed for a synthetic study")
    os.makedirs(args.out, exist_ok=True)
    large_study(args.out, args.participants, args.trials, args.columns, args.seed)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
