"""What the checks of the tree share: the folder of the tree, from the command
line or the one above scripts/, and the report: each problem on a line of
its own, a count on standard error and exit status 1 if there is any."""
import os
import sys


def run(check, holds, broken):
    """Runs check(root), which lists the problems; `holds` is printed when there
    are none, `broken` after their count."""
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    problems = check(root)
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} {broken}", file=sys.stderr)
        return 1
    print(holds)
    return 0
