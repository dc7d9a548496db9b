"""What the timed scripts of bench/ share: one run of a program as a process
of its own, and the spread of a set of figures."""
import os
import statistics
import time


def timed(argv, fresh):
    """Runs argv once as a process of its own, its standard input and output
    on /dev/null, the file `fresh` removed first; returns (wall seconds,
    user + sys seconds)."""
    if os.path.exists(fresh):
        os.remove(fresh)
    start = time.monotonic()
    # posix_spawn (vfork underneath): the start of a child costs every
    # program alike and little, where fork of this interpreter would copy
    # its pages.
    pid = os.posix_spawnp(argv[0], argv, os.environ, file_actions=[
        (os.POSIX_SPAWN_OPEN, 0, os.devnull, os.O_RDONLY, 0), (os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0)])
    _, status, usage = os.wait4(pid, 0)
    wall = time.monotonic() - start
    if os.waitstatus_to_exitcode(status) != 0:
        raise RuntimeError("%s ended with status %d" % (" ".join(argv), os.waitstatus_to_exitcode(status)))
    return wall, usage.ru_utime + usage.ru_stime


def spread(values, scale=1.0, form="%.4f"):
    """The median, least and greatest of `values` times `scale`, and as text
    ("MEDIAN [MIN - MAX]" in `form`)."""
    ordered = sorted(v * scale for v in values)
    return {"median": statistics.median(ordered), "min": ordered[0], "max": ordered[-1],
            "text": (form + " [" + form + " - " + form + "]") % (statistics.median(ordered), ordered[0],
                                                                    ordered[-1])}
