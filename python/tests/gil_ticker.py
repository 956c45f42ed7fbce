# SPDX-License-Identifier: MIT
"""The GIL tests' second thread.  With a switch interval of 1000 s the GIL
changes hands only when its holder gives it away, so the ticks of the second
thread advance during a hash call only when the call releases the GIL: by
result, not by time."""

import sys
import threading
import time
import unittest


class GilTickerTest(unittest.TestCase):
    """self.ticks counts the second thread's turns; self.on_tick, when set,
    runs on each turn, and what it returns is kept in self.outcomes."""

    def setUp(self):
        interval = sys.getswitchinterval()
        sys.setswitchinterval(1000)
        self.addCleanup(sys.setswitchinterval, interval)
        self.ticks = 0
        self.on_tick = None
        self.outcomes = []
        stop = threading.Event()

        def tick():
            while not stop.is_set():
                self.ticks += 1
                if self.on_tick:
                    self.outcomes.append(self.on_tick())
                time.sleep(0.0001)  # gives the GIL away, then waits for it

        ticker = threading.Thread(target=tick)
        ticker.start()
        self.addCleanup(ticker.join)
        self.addCleanup(stop.set)
        # The ticker is waiting for the GIL before anything is measured.
        time.sleep(0.01)
        self.allowance_end = time.monotonic() + 20

    def ticks_until_one(self, call):
        """The other thread's ticks during calls of call() that go on until
        it has ticked.  On a busy machine it may take a while to be scheduled
        at the right moment, so there are a few hundred calls, and more until
        the test's time allowance is spent: a bound on the attempts, not a
        timing."""
        before = self.ticks
        calls = 0
        while self.ticks == before and (calls < 300 or time.monotonic() < self.allowance_end):
            call()
            calls += 1
        return self.ticks - before
