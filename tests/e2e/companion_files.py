"""The companion files of the database flow for the end-to-end tests: sets
written by tavomire-mkdb from a product list, digests to show that the
program changed none of them, and memory-image files holding routines that
nasm assembles."""
import hashlib
import os
import subprocess
import tempfile

from tmux_harness import build_dir

COMPANION_FILES = ("DATABASE.QAR", "PROCODE1.QAR", "PROCODE2.QAR", "PROCODE3.QAR", "SYS11.MCH", "SYS12.MCH")

# Record 1 WIDGET-7, records 2 to 8999 filler, so that F8500 lies in the third index file.
PRODUCTS = "code,description,price\nWIDGET-7,WIDGET,1995\n" + "".join(
    "F%d,FILLER %d,%d\n" % (n, n, n) for n in range(2, 9000))


def mkdb_tool():
    return os.path.join(build_dir(), "tools", "mkdb", "tavomire-mkdb")


def make_companion_set(directory, products=PRODUCTS, slot_coding=None):
    """Writes the six companion files into directory (created); slot_coding
    names the coding of the index slots ("plain", "alternate"), else the
    tool's own."""
    with tempfile.NamedTemporaryFile("w", suffix=".csv", delete=False) as f:
        f.write(products)
    options = ["--slot-coding=" + slot_coding] if slot_coding else []
    try:
        subprocess.run([mkdb_tool(), *options, f.name, directory], check=True, stdout=subprocess.DEVNULL)
    finally:
        os.unlink(f.name)


def snapshot(directory):
    """Every file of the directory (not below it) with the digest of its bytes."""
    result = {}
    for name in sorted(os.listdir(directory)):
        path = os.path.join(directory, name)
        if os.path.isfile(path):
            with open(path, "rb") as f:
                result[name] = hashlib.sha256(f.read()).hexdigest()
        else:
            result[name] = "(not a file)"
    return result


def assemble(source):
    """The flat binary of a 16-bit NASM source."""
    with tempfile.TemporaryDirectory(prefix="tavomire-nasm-") as work:
        asm = os.path.join(work, "routine.asm")
        out = os.path.join(work, "routine.bin")
        with open(asm, "w") as f:
            f.write("bits 16\n" + source)
        subprocess.run(["nasm", "-f", "bin", "-o", out, asm], check=True)
        with open(out, "rb") as f:
            return f.read()


def memory_image(data, segment=0x5000, offset=0xFE00, mark=253, length=None):
    """A memory-image file: mark, segment, offset and length (little-endian), data."""
    length = len(data) if length is None else length
    return (bytes([mark]) + segment.to_bytes(2, "little") + offset.to_bytes(2, "little")
            + length.to_bytes(2, "little") + data)


def write_file(directory, name, data):
    with open(os.path.join(directory, name), "wb") as f:
        f.write(data)
