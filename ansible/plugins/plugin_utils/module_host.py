# -*- coding: utf-8 -*-
# Copyright: (c) 2027, p7config developers
# GNU General Public License v3.0+ (see LICENSE or https://www.gnu.org/licenses/gpl-3.0.txt)
# SPDX-License-Identifier: GPL-3.0-or-later
"""The controller's side of the p7.config modules: a task on a module host of the
p7.config.modules inventory acts on that module, and every change carries the id of its run."""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import getpass
import os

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


class ModuleHostAction(ActionBase):
    """Runs the module of the same name with the host's MAC and scope when the task names none."""

    # The option that names the module: "mac" (also left alone when macs is given) or "macs".
    MAC_OPTION = "mac"
    TAKES_SCOPE = True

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
        result.update(self._execute_module(module_name=self._task.resolved_action or self._task.action,
                                           module_args=args, task_vars=task_vars))
        return result
