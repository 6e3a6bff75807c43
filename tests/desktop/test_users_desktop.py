"""The stand-in user's desktop that ./scripts/test runs the tests from: left alone it tells nothing; each
way a test can reach it is told."""

import os
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest

SCRIPT = os.path.join(os.path.dirname(__file__), "..", "..", "scripts", "users-desktop")


class UsersDesktopTest(unittest.TestCase):
    def run_desktop(self, touch):
        """Brings the desktop up, runs touch(environment) from it, and returns its exit status and findings."""
        with tempfile.TemporaryDirectory(prefix="qv-users-desktop-test-") as folder:
            desktop = subprocess.Popen([sys.executable, SCRIPT, folder], stderr=subprocess.PIPE, text=True)
            try:
                end = time.monotonic() + 120
                while not os.path.exists(os.path.join(folder, "ready")):
                    self.assertIsNone(desktop.poll(), desktop.stderr.read() if desktop.poll() is not None else "")
                    self.assertLess(time.monotonic(), end, "the desktop did not come up")
                    time.sleep(0.1)
                env = dict(os.environ)
                with open(os.path.join(folder, "desktop.env")) as f:
                    for line in f:
                        if line.startswith("export "):
                            name, value = line[len("export "):].strip().split("=", 1)
                            env[name] = value.strip("'")
                touch(env)
                desktop.send_signal(signal.SIGUSR1)
                _, findings = desktop.communicate(timeout=120)
                return desktop.returncode, findings
            finally:
                if desktop.poll() is None:
                    desktop.kill()
                    desktop.wait()

    def test_left_alone_it_tells_nothing(self):
        status, findings = self.run_desktop(lambda env: None)
        self.assertEqual(status, 0, findings)
        self.assertIn("left the desktop they ran from as it was", findings)

    def test_each_way_into_the_desktop_is_told(self):
        def touch(env):
            run = lambda *command: subprocess.run(command, env=env, capture_output=True, timeout=60)
            with open(os.path.join(env["XDG_CONFIG_HOME"], "QtProject.conf"), "rb") as f:
                f.read()
            with open(os.path.join(env["XDG_CACHE_HOME"], "new-cache"), "wb") as f:
                f.write(b"x")
            run("dbus-send", "--session", "--print-reply", "--dest=org.mpris.MediaPlayer2.mpv",
                "/org/mpris/MediaPlayer2", "org.mpris.MediaPlayer2.Player.Pause")
            with socket.socket(socket.AF_UNIX) as sound:
                sound.connect(os.path.join(env["XDG_RUNTIME_DIR"], "pulse", "native"))
            run("xprop", "-root", "-f", "_QV_SOMEONE", "8s", "-set", "_QV_SOMEONE", "here")

        status, findings = self.run_desktop(touch)
        self.assertEqual(status, 1, findings)
        for told in ("home/.config/QtProject.conf: opened", "home/.cache/new-cache: (none) ->",
                     "the user's bus: :", "PlaybackStatus: variant string \"Playing\" -> variant string \"Paused\"",
                     "the user's sound server was reached by", "a program connected to the user's display",
                     "on the user's display: PropertyNotify"):
            self.assertIn(told, findings)


if __name__ == "__main__":
    unittest.main()
