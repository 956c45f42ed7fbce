# SPDX-License-Identifier: MIT
"""The data folder's protocol as a model of its steps, checked in every order.

Each run is a small state machine whose every transition is one step of the
protocol that the file system makes atomic (a rename, a file moved, a claim
taken, one file read).  The explorer visits every state that two or three
runs reach in any interleaving of their steps, with a crash of a run at any
step, and checks every end state:

  - no run that ends with exit code 0 took a partial set or one of mixed
    sets, whether it is a run of the folder's owner or of another user;
  - nothing of the runner's is lost: every run of the owner that ends well
    times the one set that the folder holds at the end, a set that was
    there before stays, and a run of the owner started afterwards, alone,
    finds exactly that set and nothing else left over.

Broken variants of the protocol (a reader that does not check again after
it read, another user's reader that takes the folder as it stands, a
publisher that moves its files in without holding the ready name) must each
be caught, which shows that
the explorer does reach the orders that matter.

Usage: protocol_model.py [--verbose]
"""

import sys

FILES = ("0", "1")  # two data files make every partial set possible
READY = "ready"
DATA = "D"


class Protocol:
    """The steps; a broken variant overrides one of them."""

    name = "sound protocol"
    recheck_after_read = True
    foreign_checks_ready = True
    use_ready_name = True

    # --- the file system: a map of paths (tuples of names) to entries ----
    # ("dir", id) or ("file", set); claims map a folder id to its holder.

    @staticmethod
    def children(fs, path):
        n = len(path)
        return sorted(p[n] for p in fs if len(p) == n + 1 and p[:n] == path)

    @staticmethod
    def data_names(fs):
        if (DATA,) not in fs:
            return ()
        return tuple(n for n in Protocol.children(fs, (DATA,)) if n in FILES)

    @staticmethod
    def path_of(fs, folder):
        for path, entry in fs.items():
            if entry == ("dir", folder):
                return path
        return None

    @staticmethod
    def move(fs, source, target):
        for path in [p for p in fs if p[: len(source)] == source]:
            fs[target + path[len(source):]] = fs.pop(path)

    @staticmethod
    def remove_tree(fs, root):
        for path in [p for p in fs if p[: len(root)] == root]:
            del fs[path]

    def rename_folder(self, fs, source, target):
        """A rename that never replaces; True when it was made."""
        if target in fs:
            return False
        self.move(fs, source, target)
        return True

    # --- one step of run r; returns the run's next local state ----------

    def step(self, fs, claims, r, local):
        kind, pc = local[0], local[1]
        if kind == "foreign":
            return self.foreign_step(fs, r, local)
        return getattr(self, "own_" + pc)(fs, claims, r, local)

    # A sweeper removes scratch folders whose claim is free and that hold
    # files (an empty one may be a generator's that is about to claim it).
    def own_sweep(self, fs, claims, r, local):
        for path, entry in list(fs.items()):
            if entry[0] == "dir" and path[-1].startswith("S") and path in fs:
                if claims.get(entry[1]) is None and self.children(fs, path):
                    self.remove_tree(fs, path)
        return ("own", "settle", None, local[3])

    # Settles moves: completes one whose claim is free, waits for a live one.
    def own_settle(self, fs, claims, r, local):
        ready = (DATA, READY)
        after = local[3]
        if ready not in fs:
            return ("own", after, None, None)
        folder = fs[ready][1]
        holder = claims.get(folder)
        if any(n in FILES for n in self.children(fs, ready)):
            if holder is None:
                claims[folder] = r
                return ("own", "complete", folder, after)
            return local  # waits; the deadline is a transition of its own
        if holder is None:
            claims.pop(folder, None)
            self.remove_tree(fs, ready)
        return ("own", after, None, None)

    def own_complete(self, fs, claims, r, local):
        ready = (DATA, READY)
        names = [n for n in self.children(fs, ready) if n in FILES]
        if names:
            source = ready + (names[0],)
            if (DATA, names[0]) in fs:
                del fs[source]
            else:
                fs[(DATA, names[0])] = fs.pop(source)
            return local
        self.remove_tree(fs, ready)
        claims.pop(local[2], None)
        return ("own", local[3], None, None)

    def own_list(self, fs, claims, r, local):
        return ("own", "read", (self.data_names(fs), (), ()), None)

    def own_read(self, fs, claims, r, local):
        before, listed, got = local[2]
        if not listed and not got:
            listed = self.data_names(fs)
            if not listed:
                return ("own", "check", (before, (), ()), None)
            return ("own", "read", (before, listed, ()), None)
        name = listed[len(got)]
        if (DATA, name) not in fs:
            return ("end", ("error",))
        got = got + (fs[(DATA, name)][1],)
        return ("own", "read" if len(got) < len(listed) else "check", (before, listed, got), None)

    def own_check(self, fs, claims, r, local):
        before, _, got = local[2]
        ready = (DATA, READY)
        moving = ready in fs and any(n in FILES for n in self.children(fs, ready))
        if self.recheck_after_read and (moving or self.data_names(fs) != before):
            return ("own", "settle", None, "list")
        if got:
            return ("end", ("loaded", tuple(sorted(got))))
        return ("own", "generate", None, None)

    def own_generate(self, fs, claims, r, local):
        folder = "f%d" % r
        inside = (DATA,) in fs
        path = ((DATA,) if inside else ()) + ("S%d" % r,)
        fs[path] = ("dir", folder)
        claims[folder] = r
        return ("own", "write", (folder, inside, 0), None)

    def own_write(self, fs, claims, r, local):
        folder, inside, written = local[2]
        fs[self.path_of(fs, folder) + (FILES[written],)] = ("file", r)
        written += 1
        return ("own", "write" if written < len(FILES) else "publish", (folder, inside, written), None)

    def own_publish(self, fs, claims, r, local):
        folder, inside, _ = local[2]
        if not inside and self.rename_folder(fs, ("S%d" % r,), (DATA,)):
            del claims[folder]
            return ("end", ("published", r))
        return ("own", "toready", local[2], None)

    def own_toready(self, fs, claims, r, local):
        folder = local[2][0]
        if not self.use_ready_name:
            return ("own", "withdraw" if self.data_names(fs) else "movein", local[2], None)
        if (DATA,) in fs and self.rename_folder(fs, self.path_of(fs, folder), (DATA, READY)):
            if self.data_names(fs):
                return ("own", "withdraw", local[2], None)
            return ("own", "movein", local[2], None)
        return ("own", "psettle", local[2], None)

    # The publisher's settling: the same steps as a reader's, then back.
    def own_psettle(self, fs, claims, r, local):
        result = self.own_settle(fs, claims, r, ("own", "settle", None, "pcheck"))
        if result == ("own", "settle", None, "pcheck"):
            return local  # waits for a live mover
        if result[1] == "complete":
            return ("own", "pcomplete", (local[2], result[2]), None)
        return ("own", "pcheck", local[2], None)

    def own_pcomplete(self, fs, claims, r, local):
        mine, folder = local[2]
        result = self.own_complete(fs, claims, r, ("own", "complete", folder, "pcheck"))
        if result[1] == "complete":
            return local
        return ("own", "pcheck", mine, None)

    def own_pcheck(self, fs, claims, r, local):
        if self.data_names(fs):
            return ("own", "withdraw", local[2], None)
        return ("own", "toready", local[2], None)

    def own_withdraw(self, fs, claims, r, local):
        folder = local[2][0]
        self.remove_tree(fs, self.path_of(fs, folder))
        del claims[folder]
        return ("own", "settle", None, "list")

    def own_movein(self, fs, claims, r, local):
        mine = self.path_of(fs, local[2][0])
        names = [n for n in self.children(fs, mine) if n in FILES]
        if names:
            source = mine + (names[0],)
            if (DATA, names[0]) in fs:
                del fs[source]
            else:
                fs[(DATA, names[0])] = fs.pop(source)
            return local
        self.remove_tree(fs, mine)  # its own folder, wherever its name is
        del claims[local[2][0]]
        return ("end", ("published", r))

    # Another user's reader: it can neither complete a move nor see a claim.
    def foreign_step(self, fs, r, local):
        pc, seen = local[1], local[2]
        ready = (DATA, READY)
        if pc == "start":
            if (DATA,) not in fs:
                return ("end", ("unsaved",))
            if self.foreign_checks_ready and ready in fs:
                return ("end", ("unsaved",))
            return ("foreign", "read", (self.data_names(fs), None, ()))
        before, listed, got = seen
        if pc == "read":
            if listed is None:
                listed = self.data_names(fs)
                if not listed:
                    return ("foreign", "check", (before, (), ()))
                return ("foreign", "read", (before, listed, ()))
            if (DATA, listed[len(got)]) not in fs:
                return ("end", ("error",))
            got = got + (fs[(DATA, listed[len(got)])][1],)
            return ("foreign", "read" if len(got) < len(listed) else "check", (before, listed, got))
        if self.foreign_checks_ready and (ready in fs or self.data_names(fs) != before):
            return ("end", ("unsaved",))
        return ("end", ("loaded", tuple(sorted(got)))) if got else ("end", ("unsaved",))


def freeze(fs, claims, runs, crashes):
    return (frozenset(fs.items()), frozenset(claims.items()), runs, crashes)


def waits(local):
    return local[0] == "own" and local[1] in ("settle", "psettle")


def explore(protocol, fs, runs, crash_budget):
    """Every end state reachable from the start; the first violation or None."""
    start = freeze(fs, {}, tuple(runs), crash_budget)
    seen = {start}
    stack = [start]
    ends = 0
    while stack:
        fs_items, claim_items, runs, crashes = stack.pop()
        live = [r for r, local in enumerate(runs) if local[0] != "end"]
        if not live:
            ends += 1
            problem = check_end(protocol, dict(fs_items), runs, start)
            if problem:
                return problem, ends, len(seen)
            continue
        for r in live:
            successors = []
            fs, claims = dict(fs_items), dict(claim_items)
            local = protocol.step(fs, claims, r, runs[r])
            if local[0] == "end":
                # The system drops a process's claims however it ends.
                claims = {f: h for f, h in claims.items() if h != r}
            successors.append((fs, claims, local, crashes))
            if waits(runs[r]):
                # The deadline: a waiting run gives up with an error.
                successors.append((dict(fs_items), dict(claim_items), ("end", ("error",)), crashes))
            if crashes > 0:
                claims = {f: h for f, h in claim_items if h != r}
                successors.append((dict(fs_items), claims, ("end", ("crashed",)), crashes - 1))
            for fs, claims, local, left in successors:
                state = freeze(fs, claims, runs[:r] + (local,) + runs[r + 1:], left)
                if state not in seen:
                    seen.add(state)
                    stack.append(state)
    return None, ends, len(seen)


def whole(got):
    return len(got) == len(FILES) and len(set(got)) == 1


def check_end(protocol, fs, runs, start):
    outcomes = [local[1] for local in runs]
    for outcome in outcomes:
        if outcome[0] == "loaded" and not whole(outcome[1]):
            return "a run ended well having read %s" % (outcome[1],)
    published = [o[1] for o in outcomes if o[0] == "published"]
    if len(published) > 1:
        return "two runs published their sets: %s" % (published,)
    # A run of the owner's, started afterwards alone, finds one whole set.
    claims = {}
    local = ("own", "sweep", None, "list")
    for _ in range(100):
        if local[0] == "end":
            break
        local = protocol.step(fs, claims, LATER_RUN, local)
    final = local[1]
    if final[0] == "loaded":
        final_set = final[1][0]
    elif final[0] == "published":
        final_set = None
    else:
        return "a later run ended with %s" % (final,)
    leftovers = sorted(p for p in fs if p[0] != DATA or (len(p) > 1 and p[1] not in FILES))
    leftovers = [p for p in leftovers if not (fs[p][0] == "dir" and not protocol.children(fs, p))]
    if leftovers:
        return "left over: %s" % (leftovers,)
    before = dict(start[0])
    if whole(tuple(before[(DATA, n)][1] for n in FILES if (DATA, n) in before)):
        if final_set != before[(DATA, FILES[0])][1]:
            return "the set that was there before was replaced"
    for outcome, local in zip(outcomes, runs):
        if local[0] == "end" and outcome[0] in ("loaded", "published"):
            timed = outcome[1][0] if outcome[0] == "loaded" else outcome[1]
            if final_set is not None and timed != final_set and outcome[0] != "loaded":
                return "a run published set %s, the folder holds set %s" % (timed, final_set)
            if final_set is not None and outcome[0] == "loaded" and timed != final_set:
                return "a run of the owner loaded set %s, the folder holds set %s" % (
                    timed, final_set)
    if final_set is None and (published or any(o[0] == "loaded" for o in outcomes)):
        return "the folder lost the set that runs timed"
    return None


def start_of(data):
    """The folder before the runs: missing, empty, whole, or a move cut short."""
    fs = {}
    if data != "missing":
        fs[(DATA,)] = ("dir", "data")
    if data == "whole":
        for n in FILES:
            fs[(DATA, n)] = ("file", 9)
    if data == "cut short":
        fs[(DATA, FILES[0])] = ("file", 9)
        fs[(DATA, READY)] = ("dir", "gone")
        fs[(DATA, READY, FILES[1])] = ("file", 9)
    return fs


LATER_RUN = 99
OWN = ("own", "sweep", None, "list")
FOREIGN = ("foreign", "start", None)

CASES = [
    ("missing", (OWN, OWN), 2),
    ("empty", (OWN, OWN), 2),
    ("cut short", (OWN, OWN), 2),
    ("whole", (OWN, OWN, FOREIGN), 1),
    ("missing", (OWN, OWN, OWN), 2),
    ("empty", (OWN, OWN, OWN), 1),
    ("missing", (OWN, OWN, FOREIGN), 1),
    ("empty", (OWN, OWN, FOREIGN), 1),
    ("cut short", (OWN, FOREIGN), 1),
]


class NoRecheck(Protocol):
    name = "a reader that does not check again after it read"
    recheck_after_read = False


class ForeignAsItStands(Protocol):
    name = "another user's reader that takes the folder as it stands"
    foreign_checks_ready = False


class NoReadyName(Protocol):
    name = "a publisher that moves its files in without holding the ready name"
    use_ready_name = False


def main():
    verbose = "--verbose" in sys.argv
    failed = False
    total = 0
    for data, runs, crashes in CASES:
        problem, ends, states = explore(Protocol(), start_of(data), runs, crashes)
        total += states
        kinds = "+".join(local[0] for local in runs)
        if verbose or problem:
            print("%-9s %-18s %7d states %6d ends: %s" % (data, kinds, states, ends, problem or "ok"))
        failed |= problem is not None
    for variant in (NoRecheck, ForeignAsItStands, NoReadyName):
        caught = None
        for data, runs, crashes in CASES:
            caught, _, _ = explore(variant(), start_of(data), runs, crashes)
            if caught:
                break
        if verbose or not caught:
            print("%s: %s" % (variant.name, "caught: " + caught if caught else "NOT caught"))
        failed |= caught is None
    print("protocol model: %s, %d states" % ("FAILED" if failed else "every interleaving holds", total))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
