#!/usr/bin/python
# -*- coding: utf-8 -*-
# SPDX-License-Identifier: GPL-3.0-or-later

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r"""
---
module: firmware
short_description: Firmware version of series X modules
description:
  - Upgrades the modules named by O(mac) or O(macs) whose firmware version is not O(version)
    with the image O(file), one after another, through C(p7ctl apply) on the host the task runs
    on (the upgrade needs the modules' broadcast domain). The image is read once and checked
    against O(sha256) before any module is woken; each upgraded module is searched for again
    until it reports O(version).
  - In check mode only C(p7ctl plan) runs: it reports which modules would be upgraded.
version_added: "1.0.0"
author: p7config developers
options:
  mac:
    description: The MAC of one module.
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
  p7ctl:
    description: The p7ctl program; a name is looked up in C(PATH).
    type: str
    default: p7ctl
  demo:
    description: The simulated modules of the demo that runs on the host (C(p7ctl --demo)).
    type: bool
    default: false
  user:
    description: The login user the modules are asked with.
    type: str
  password:
    description: The login password, handed to p7ctl in its environment.
    type: str
  range:
    description: Search this address range too (p7ctl C(--range)).
    type: str
  site:
    description: Search this remembered site (p7ctl C(--site)).
    type: str
  wait:
    description: How long to wait for answers, in milliseconds.
    type: int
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
"""

RETURN = r"""
upgraded:
  description: The MACs of the modules upgraded (in check mode, that would be).
  returned: always
  type: list
  elements: str
modules:
  description: One entry per module, as p7ctl plan or apply gives it.
  returned: always
  type: list
  elements: dict
"""

import os

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.p7.config.plugins.module_utils.p7ctl import (
    COMMON_ARGS, EXIT_CHANGES_PENDING, EXIT_DONE, desired_file, failure_message, failures,
    run_p7ctl, target_macs)


def main():
    spec = dict(COMMON_ARGS)
    spec.update(mac=dict(type="str"), macs=dict(type="list", elements="str"),
                file=dict(type="path", required=True), version=dict(type="int", required=True),
                sha256=dict(type="str"))
    module = AnsibleModule(argument_spec=spec, mutually_exclusive=[("mac", "macs")],
                           required_one_of=[("mac", "macs")], supports_check_mode=True)
    firmware = {"version": module.params["version"], "file": os.path.abspath(module.params["file"])}
    if module.params["sha256"]:
        firmware["sha256"] = module.params["sha256"]
    macs = target_macs(module)
    command = "plan" if module.check_mode else "apply"
    rc, result, err = run_p7ctl(module, [command, "-"], data=desired_file(macs, {"firmware": firmware}))
    modules = result.get("modules", [])
    if module.check_mode:
        upgraded = [m["mac"] for m in modules if m.get("firmware", {}).get("upgrade")]
    else:
        upgraded = [m["mac"] for m in modules if m.get("firmware", {}).get("verdict") == "succeeded"]
    out = dict(changed=bool(upgraded), upgraded=upgraded, modules=modules)
    failed = failures(result)
    if failed or rc not in (EXIT_DONE, EXIT_CHANGES_PENDING):
        module.fail_json(msg=failure_message(failed) or err.strip(), rc=rc, **out)
    module.exit_json(**out)


if __name__ == "__main__":
    main()
