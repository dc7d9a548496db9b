#!/usr/bin/env python3
"""Office and 9-pin printers through CUPS drivers, end to end: a private
cupsd with queues of CUPS's sample LaserJet and Epson 9-pin drivers whose
device is the test's capture backend. A run of labels from tavomire-print
reaches them as rendered pages; the PCL raster and the ESC/P bit images the
drivers send are decoded into page bitmaps here, the labels tile each sheet,
zbar reads the code of every one and their count is the run's. A job that is
cancelled at the server while it prints is a printer fault whose count of
labels printed is what the server reported."""
import os
import re
import subprocess
import tempfile
import time
import unittest

import driver_pages as dp
import label_printers as lp
from test_printer_cups import PrivateCups
from tmux_harness import build_dir

PRINT = os.path.abspath(os.path.join(build_dir(), "tools", "print", "tavomire-print"))
LETTER = "na_letter_8.5x11in"

# Queue: driver, decoder, the dots an inch across its pages (the blank band
# around a label is a fifteenth of an inch or more).
QUEUES = {
    "office": ("drv:///sample.drv/laserjet.ppd", dp.decode_pcl, 300),
    "epson9": ("drv:///sample.drv/epson9.ppd", dp.decode_escp, 240),
}

# A device that takes a little of the job and then nothing more: the job
# stays printing until it is cancelled.
HOLD_BACKEND = """#!/bin/sh
[ $# -eq 0 ] && { echo 'direct hold "Unknown" "Hold"'; exit 0; }
head -c 100000 > /dev/null
exec sleep 300
"""

GET_JOB = """{
  OPERATION Get-Job-Attributes
  GROUP operation-attributes-tag
  ATTR charset attributes-charset utf-8
  ATTR naturalLanguage attributes-natural-language en
  ATTR uri job-uri $uri
  ATTR name requesting-user-name $user
  ATTR keyword requested-attributes job-state,job-impressions-completed
  STATUS successful-ok
  DISPLAY job-state
  DISPLAY job-impressions-completed
}
"""


class DriverQueues(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.cups = PrivateCups()
        os.chmod(os.path.join(cls.cups.root, "tmp"), 0o1777)   # the filters run as lp
        for name, (driver, _, _) in QUEUES.items():
            cls.cups.admin("lpadmin", "-p", name, "-E", "-v", "capture:" + cls.cups.out, "-m", driver,
                           "-o", "PageSize=Letter")
        hold = os.path.join(cls.cups.root, "bin", "backend", "hold")
        with open(hold, "w") as out:
            out.write(HOLD_BACKEND)
        os.chmod(hold, 0o755)
        cls.cups.admin("lpadmin", "-p", "held", "-E", "-v", "hold:", "-m", QUEUES["office"][0],
                       "-o", "PageSize=Letter")
        cls.work = tempfile.mkdtemp(prefix="tavomire-driver-")
        cls.jobs = 0

    @classmethod
    def tearDownClass(cls):
        cls.cups.stop()

    def print_tool(self, *args):
        return subprocess.run([PRINT, *args], capture_output=True, text=True, timeout=120, env=self.cups.env)

    def assert_tiled(self, labels, page_width):
        """Labels of one size in strips of one pitch down the sheet, at the same
        places across in each strip, every strip but the last full."""
        self.assertEqual(len({(len(rows), max(len(r) for r in rows)) for _, _, rows in labels}), 1,
                         "labels of different sizes")
        strips = {}
        for x, y, _ in labels:
            strips.setdefault(y, []).append(x)
        tops, places = sorted(strips), [strips[y] for y in sorted(strips)]
        self.assertLessEqual(len({b - a for a, b in zip(tops, tops[1:])}), 1, "strips at %s" % tops)
        self.assertLessEqual(len({b - a for a, b in zip(places[0], places[0][1:])}), 1,
                             "labels across at %s" % places[0])
        for xs in places[:-1]:
            self.assertEqual(xs, places[0])
        self.assertEqual(places[-1], places[0][:len(places[-1])])
        self.assertLessEqual(max(len(r) for _, _, rows in labels for r in rows) + places[0][-1], page_width)

    def test_office_and_9_pin_drivers_print_the_run_tiled_on_letter_sheets(self):
        count = 150
        for name, (_, decode, dpi) in QUEUES.items():
            with self.subTest(queue=name):
                r = self.print_tool("--printer", "cups:" + name, "--media", LETTER, "--count", str(count), "D-42")
                self.assertEqual(r.returncode, 0, r.stderr)
                DriverQueues.jobs += 1
                data = self.cups.jobs(self.jobs)[self.jobs - 1][0]
                pages = decode(data)
                self.assertGreater(len(pages), 1, "a run of %d labels on one sheet" % count)
                found = 0
                for rows in pages:
                    labels = dp.labels_on_page(rows, dpi // 15)
                    self.assert_tiled(labels, dpi * 17 // 2)
                    for _, _, label in labels:
                        self.assertEqual(lp.zbar_read(label, self.work), ["D-42"])
                    found += len(labels)
                self.assertEqual(found, count)

    def job_attributes(self, job):
        test = os.path.join(self.work, "get-job.test")
        with open(test, "w") as out:
            out.write(GET_JOB)
        uri = "ipp://%s/jobs/%d" % (self.cups.socket.replace("/", "%2F"), job)
        r = subprocess.run(["ipptool", "-c", uri, test], capture_output=True, text=True, env=self.cups.env,
                           timeout=30)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        state, impressions = r.stdout.splitlines()[-1].split(",")
        return state, int(impressions)

    def test_a_job_cancelled_at_the_server_is_a_fault_counting_what_the_server_reported(self):
        count = 300
        process = subprocess.Popen([PRINT, "--printer", "cups:held", "--media", LETTER, "--count", str(count),
                                    "C-9"], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                   env=self.cups.env)
        try:
            end = time.time() + 60
            while True:
                listed = subprocess.run(["lpstat", "-o", "held"], capture_output=True, text=True,
                                        env=self.cups.env).stdout.split()
                if listed and self.job_attributes(int(listed[0].rsplit("-", 1)[1]))[1] > 0:
                    break
                self.assertLess(time.time(), end, "the job never printed a page")
                time.sleep(0.3)
            job = int(listed[0].rsplit("-", 1)[1])
            self.cups.admin("cancel", str(job))
            _, stderr = process.communicate(timeout=60)
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()
        self.assertEqual(process.returncode, 1, stderr)
        self.assertIn("the printer cancelled the job", stderr)
        state, printed = self.job_attributes(job)
        self.assertEqual(state, "canceled")
        m = re.search(r"(\d+) of (\d+) pages printed; printed (\d+) of %d labels" % count, stderr)
        self.assertTrue(m, stderr)
        self.assertEqual(int(m.group(1)), printed, "pages printed, as the server reported")
        pages, labels = int(m.group(2)), int(m.group(3))
        self.assertLess(printed, pages, stderr)
        # Every sheet but the last is full, all of them with the same count of
        # labels: those on the sheets the server counted are the ones printed.
        self.assertEqual(labels % printed, 0, stderr)
        per_sheet = labels // printed
        self.assertTrue((pages - 1) * per_sheet < count <= pages * per_sheet, stderr)

if __name__ == "__main__":
    unittest.main()
