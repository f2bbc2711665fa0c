#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright: (c) 2027, p7config developers
# GNU General Public License v3.0+ (see LICENSE or https://www.gnu.org/licenses/gpl-3.0.txt)
# SPDX-License-Identifier: GPL-3.0-or-later

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r"""
---
module: firmware
short_description: Firmware version of series X modules
description:
  - Upgrades the modules named by I(mac) or I(macs) whose firmware version is not I(version)
    with the image I(file), in waves (I(parallel), I(max_failures)), through C(p7ctl apply) on the
    host the task runs on (the upgrade needs the modules' broadcast domain).
  - The image is read once and checked against I(sha256) before any module is woken; each
    upgraded module is searched for again until it reports I(version).
  - On a module host of the C(p7.config.modules) inventory with neither I(mac) nor I(macs), the
    task acts on that module; with C(serial) and C(max_fail_percentage) this is a rolling upgrade.
  - With several modules the task is changed when any module was upgraded, and fails naming each
    module that failed.
  - In check mode only C(p7ctl plan) runs, which reports the modules that would be upgraded.
version_added: "1.0.0"
author: p7config developers (@p7config)
extends_documentation_fragment:
  - p7.config.common
  - p7.config.common.waves
options:
  mac:
    description: The MAC of one module (with or without spaces, colons or dashes).
    type: str
  macs:
    description: The MACs of several modules.
    type: list
    elements: str
  file:
    description: The firmware image on the host the task runs on (an absolute path).
    type: path
    required: true
  version:
    description: The version the image runs; modules that report another are upgraded.
    type: int
    required: true
  sha256:
    description: The image's SHA-256 in hex; another image is refused before anything is sent.
    type: str
attributes:
  check_mode:
    support: full
    description: Runs C(p7ctl plan) only.
notes:
  - Supports check mode.
"""

EXAMPLES = r"""
- name: Plant 2 runs firmware 2007
  p7.config.firmware:
    macs: "{{ plant2_macs }}"
    file: /srv/firmware/xb-2007.bin
    version: 2007
    sha256: "{{ xb_2007_sha256 }}"

- name: Plant 3, eight at a time after the first, stopping once three have failed
  p7.config.firmware:
    macs: "{{ plant3_macs }}"
    file: /srv/firmware/xb-2007.bin
    version: 2007
    parallel: 8
    max_failures: 2
"""

RETURN = r"""
upgraded:
  description: The MACs of the modules upgraded (in check mode, that would be).
  returned: always
  type: list
  elements: str
failed_macs:
  description: The MACs of the modules that failed.
  returned: always
  type: list
  elements: str
modules:
  description: One entry per module, as p7ctl plan or apply gives it.
  returned: always
  type: list
  elements: dict
  contains:
    mac:
      description: The module's MAC.
      type: str
    result:
      description: C(changed), C(unchanged), C(pending) (check mode) or C(failed).
      type: str
    firmware:
      description: The module's upgrade, with C(upgrade) (whether it is needed) and C(verdict).
      type: dict
    error:
      description: Why the module failed.
      type: str
      returned: when it failed
"""

import os
import re

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.p7.config.plugins.module_utils.p7ctl import (
    COMMON_ARGS, EXIT_CHANGES_PENDING, EXIT_DONE, desired_file, failure_message, failures,
    run_p7ctl, target_macs)


def main():
    spec = dict(COMMON_ARGS)
    spec.update(mac=dict(type="str"), macs=dict(type="list", elements="str"),
                file=dict(type="path", required=True), version=dict(type="int", required=True),
                sha256=dict(type="str"), parallel=dict(type="int", default=4),
                max_failures=dict(type="int", default=2))
    module = AnsibleModule(argument_spec=spec, mutually_exclusive=[("mac", "macs")],
                           required_one_of=[("mac", "macs")], supports_check_mode=True)
    p = module.params
    macs = target_macs(module)
    problems = []
    if not os.path.isabs(p["file"]):
        problems.append("file must be an absolute path, not %s" % p["file"])
    elif not os.path.isfile(p["file"]):
        problems.append("file %s is no regular file on this host" % p["file"])
    if not 0 <= p["version"] <= 65535:
        problems.append("version must be 0 to 65535, not %d" % p["version"])
    if p["sha256"] is not None and not re.match(r"^[0-9A-Fa-f]{64}$", p["sha256"]):
        problems.append("sha256 must be 64 hex digits")
    if not 1 <= p["parallel"] <= 64:
        problems.append("parallel must be 1 to 64, not %d" % p["parallel"])
    if p["max_failures"] < 0:
        problems.append("max_failures must be 0 or more, not %d" % p["max_failures"])
    if problems:
        module.fail_json(msg="; ".join(problems), problems=problems)
    firmware = {"version": p["version"], "file": p["file"]}
    if p["sha256"]:
        firmware["sha256"] = p["sha256"].lower()
    # A plan upgrades nothing: the waves are the apply's.
    command = ["plan"] if module.check_mode else [
        "apply", "--parallel=%d" % p["parallel"], "--max-failures=%d" % p["max_failures"]]
    rc, result, err = run_p7ctl(module, command, operands=["-"], data=desired_file(macs, {"firmware": firmware}))
    modules = result.get("modules", [])
    if module.check_mode:
        upgraded = [m["mac"] for m in modules if m.get("firmware", {}).get("upgrade")]
    else:
        upgraded = [m["mac"] for m in modules if m.get("firmware", {}).get("verdict") == "succeeded"]
    failed = failures(result)
    out = dict(changed=bool(upgraded), upgraded=upgraded, modules=modules, failed_macs=[m.get("mac") for m in failed])
    if failed or rc not in (EXIT_DONE, EXIT_CHANGES_PENDING):
        module.fail_json(msg=failure_message(failed) if failed else err.strip(), rc=rc, **out)
    module.exit_json(**out)


if __name__ == "__main__":
    main()
