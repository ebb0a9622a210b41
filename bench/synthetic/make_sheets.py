#!/usr/bin/env python3
"""Writes a synthetic application of about 50,000 variables on 500 sheets for the generator's
benchmarks: names, logic, arithmetic, tunables, unit delays, user-block instances and wiring
across sheets and rate groups, in the proportions of the real diagram."""
import os
import random
import sys

GROUPS = ["R10", "R20", "R40", "R80", "R160"]
PIECES = {"R10": 75, "R20": 31, "R40": 22, "R80": 69, "R160": 237}


def main(out, sheets=500, blocks_per_sheet=64, seed=1):
    rng = random.Random(seed)
    os.makedirs(out, exist_ok=True)
    produced = []  # (full name, type, group, sheet index)
    with open(os.path.join(out, "SYN_UB.ublock"), "w") as f:
        f.write("userblock SYN_UB\npin IN in V.IN\npin EN in E.IN\npin OUT out R.A_NAME\n"
                "block V A_NAME\nblock E B_NAME\nblock R A_NAME\n  IN = V.A_NAME\n"
                "block G AND\n  IN_1 = E.B_NAME\n  IN_2 = const 1\n")
    for s in range(sheets):
        name = "SYN_%03d" % s
        group = GROUPS[min(4, int(rng.random() ** 2 * 5))]
        lines = ["sheet %s\n" % name]
        for b in range(blocks_per_sheet):
            piece = 1 + (b * PIECES[group]) // blocks_per_sheet
            kind = rng.random()
            block = "B%03d" % b
            here = "@%s.%d" % (group, piece)

            def pick(vtype):
                same = [p for p in produced[-400:] if p[1] == vtype]
                if same and rng.random() < 0.8:
                    return rng.choice(same)[0]
                return None

            if kind < 0.30:
                src = pick("real")
                wire = src if src else "tune %d [0, 1000]" % rng.randint(0, 1000)
                lines.append("block %s A_NAME %s\n  IN = %s\n" % (block, here, wire))
                produced.append(("%s.%s.A_NAME" % (name, block), "real", group, s))
            elif kind < 0.55:
                ins = [pick("bool") or "const %d" % rng.randint(0, 1) for _ in range(rng.randint(2, 4))]
                lines.append("block %s AND %s\n" % (block, here) + "".join(
                    "  IN_%d = %s\n" % (i + 1, w) for i, w in enumerate(ins)))
                produced.append(("%s.%s.AND" % (name, block), "bool", group, s))
            elif kind < 0.80:
                ins = [pick("real") or "tune 1 [-100, 100]" for _ in range(2)]
                lines.append("block %s ADD %s\n  IN_1 = %s\n  IN_2 = %s\n" % (block, here, ins[0], ins[1]))
                produced.append(("%s.%s.ADD" % (name, block), "real", group, s))
            elif kind < 0.90:
                src = pick("bool")
                lines.append("block %s B_NAME %s\n  IN = %s\n" % (block, here, src or "tune 0"))
                produced.append(("%s.%s.B_NAME" % (name, block), "bool", group, s))
            elif kind < 0.96:
                src = pick("real")
                lines.append("block %s ZMINUS1 %s\n  IN = %s\n" % (block, here, src or "2.5"))
                produced.append(("%s.%s.ZMINUS1" % (name, block), "real", group, s))
            else:
                src = pick("real")
                en = pick("bool")
                lines.append("block %s SYN_UB %s\n  IN = %s\n  EN = %s\n" % (block, here, src or "1", en or "1"))
                produced.append(("%s.%s.OUT" % (name, block), "real", group, s))
        with open(os.path.join(out, name + ".sheet"), "w") as f:
            f.write("\n".join(lines))


if __name__ == "__main__":
    main(sys.argv[1], *(int(a) for a in sys.argv[2:]))
