# -*- coding: utf-8 -*-
# Copyright: (c) 2027, p7config developers
# GNU General Public License v3.0+ (see LICENSE or https://www.gnu.org/licenses/gpl-3.0.txt)
# SPDX-License-Identifier: GPL-3.0-or-later
"""The controller's side of the p7.config modules: a task on a module host of the
p7.config.modules inventory acts on that module, and every change carries the id of its run."""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import fcntl
import getpass
import os
import re

from ansible.plugins.action import ActionBase


def _run_id():
    """The ansible-playbook process that forked this worker, and when it started: the same for
    every task of one run, another for the next run."""
    parent = os.getppid()
    try:
        with open("/proc/%d/stat" % parent, "r") as f:
            started = f.read().rsplit(")", 1)[1].split()[19]
        return "%d-%s" % (parent, started)
    except (OSError, IndexError):
        return str(parent)


def change_id(task):
    """The playbook and line of the task, the controller's user and the run."""
    path = task.get_path() or ""
    try:
        user = getpass.getuser()
    except (KeyError, OSError):
        user = str(os.getuid())
    return "playbook=%s user=%s run=%s" % (os.path.basename(path) or "-", user, _run_id())


def _lock_path(target):
    """One lock file per host p7ctl runs on, in a folder of the controller user's own."""
    folder = os.path.expanduser("~/.ansible/p7config-locks")
    if not os.path.isdir(folder):
        os.makedirs(folder, mode=0o700, exist_ok=True)
    return os.path.join(folder, re.sub(r"[^A-Za-z0-9_.-]", "_", target) + ".lock")


class ModuleHostAction(ActionBase):
    """Runs the module of the same name with the host's MAC and scope when the task names none."""

    # The option that names the module: "mac" (also left alone when macs is given) or "macs".
    MAC_OPTION = "mac"
    TAKES_SCOPE = True
    # p7ctl listens on the search port of the host it runs on: one at a time per host, so that the
    # tasks of many module hosts on one jump host wait their turn instead of failing.
    ONE_AT_A_TIME = True

    def _more_args(self, task_vars):
        """Arguments the controller adds to the task's own (an action of its own may)."""
        return {}

    def _target(self):
        if self._connection.transport == "local":
            return "localhost"
        return str(self._play_context.remote_addr or "localhost")

    def run(self, tmp=None, task_vars=None):
        task_vars = task_vars or {}
        result = super(ModuleHostAction, self).run(tmp, task_vars)
        args = dict(self._task.args)
        mac = task_vars.get("p7_mac")
        if mac and not args.get("mac") and not args.get("macs"):
            args[self.MAC_OPTION] = [mac] if self.MAC_OPTION == "macs" else mac
        if self.TAKES_SCOPE:
            scope = task_vars.get("p7_scope") or {}
            for option in ("range", "site"):
                if args.get(option) is None and scope.get(option):
                    args[option] = scope[option]
            if not args.get("change_id"):
                args["change_id"] = change_id(self._task)
        args.update(self._more_args(task_vars))
        name = self._task.resolved_action or self._task.action
        if not self.ONE_AT_A_TIME:
            result.update(self._execute_module(module_name=name, module_args=args, task_vars=task_vars))
            return result
        with open(_lock_path(self._target()), "a") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            try:
                result.update(self._execute_module(module_name=name, module_args=args, task_vars=task_vars))
            finally:
                fcntl.flock(lock, fcntl.LOCK_UN)
        return result
