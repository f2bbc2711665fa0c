#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright: (c) 2027, p7config developers
# GNU General Public License v3.0+ (see LICENSE or https://www.gnu.org/licenses/gpl-3.0.txt)
# SPDX-License-Identifier: GPL-3.0-or-later

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r"""
---
module: backup
short_description: Back up what series X modules hold, to a file on the controller
description:
  - Reads every module the host reaches (or the ones named by I(macs)) through C(p7ctl backup)
    and brings the backup to the controller as I(dest), written with mode C(0600).
  - The backup is a desired-settings file (entries by MAC, every field a write takes, address and
    name included); C(p7ctl apply) of it, or the M(p7.config.settings) way of the same file, restores
    the modules. Passwords and cloud codes are kept sealed with the key of the user p7ctl runs as
    on the host (as C(protected) values), never in the clear; only that user on that host restores them.
  - When I(dest) already holds a backup the modules still match (C(p7ctl plan) of it finds nothing
    to change, for the same modules), it is left as it is and the task is not changed.
  - On a module host of the C(p7.config.modules) inventory with no I(macs), that module only.
  - A module that cannot be read fails the task, naming it; nothing is written then.
version_added: "1.0.0"
author: p7config developers (@p7config)
extends_documentation_fragment:
  - p7.config.common
options:
  macs:
    description: Only these modules (MACs with or without spaces, colons or dashes); by default every module found.
    type: list
    elements: str
  dest:
    description:
      - The file on the controller the backup is written to (mode C(0600), replaced as a whole).
      - A folder is refused.
    type: str
    required: true
  previous:
    description:
      - Set by the action plugin from the I(dest) already on the controller; not for tasks.
    type: str
attributes:
  check_mode:
    support: full
    description: Reads only; says whether I(dest) would be written, and writes nothing.
notes:
  - Sends no write to any module; supports check mode.
  - The work is done by an action plugin on the controller and this module on the host p7ctl runs on.
"""

EXAMPLES = r"""
- name: Back up the line's modules every night
  p7.config.backup:
    macs: ["02 77 00 00 00 12", "02 77 00 00 00 11"]
    dest: "backups/line-4.json"

- name: One backup per module host of the p7.config.modules inventory
  p7.config.backup:
    dest: "backups/{{ inventory_hostname }}.json"
"""

RETURN = r"""
dest:
  description: The file on the controller.
  returned: always
  type: str
  sample: backups/line-4.json
modules:
  description: The MACs of the modules in the backup, as p7ctl prints them.
  returned: success
  type: list
  elements: str
  sample: ["02 77 00 00 00 11", "02 77 00 00 00 12"]
checksum:
  description: The SHA-1 of the backup written (or, unchanged, of the file kept).
  returned: success
  type: str
size:
  description: The bytes of the backup written; absent when the file was kept.
  returned: when written or, in check mode, when it would be
  type: int
"""

import json

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.p7.config.plugins.module_utils.p7ctl import COMMON_ARGS, run_p7ctl, target_macs

# A backup on the controller larger than a desired-settings file may be is no backup of ours.
MAX_PREVIOUS_BYTES = 8 * 1024 * 1024


def backed_up(result):
    """The MACs of a backup's entries."""
    modules = result.get("modules") if isinstance(result, dict) else None
    return sorted(modules) if isinstance(modules, dict) else None


def still_holds(module, previous, macs):
    """Whether the modules still hold what the previous backup keeps: p7ctl plan of it finds
    nothing to change, for the same modules."""
    try:
        kept = json.loads(previous)
    except ValueError:
        return False
    if backed_up(kept) != macs:
        return False
    rc, result, dummy = run_p7ctl(module, ["plan"], operands=["-"], data=previous, changes=False, fail_on_error=False)
    if rc != 0 or not isinstance(result, dict):
        return False
    return all(m.get("result") == "unchanged" for m in result.get("modules", []))


def main():
    spec = dict(COMMON_ARGS)
    spec.update(macs=dict(type="list", elements="str"), dest=dict(type="str", required=True),
                previous=dict(type="str", no_log=True))
    module = AnsibleModule(argument_spec=spec, supports_check_mode=True)
    macs = target_macs(module) if module.params["macs"] else []
    rc, result, err = run_p7ctl(module, ["backup"], operands=macs, changes=False)
    got = backed_up(result)
    if rc != 0 or got is None:
        # Each module not read is a line of p7ctl's.
        module.fail_json(msg="p7ctl backup failed (exit status %d): %s" % (rc, "; ".join(err.strip().splitlines())),
                         rc=rc, modules=got or [])
    content = json.dumps(result, indent=4, sort_keys=True, ensure_ascii=False) + "\n"
    previous = module.params.get("previous")
    if previous is not None and len(previous) <= MAX_PREVIOUS_BYTES and still_holds(module, previous, got):
        module.exit_json(changed=False, modules=got)
    module.exit_json(changed=True, modules=got, content=content)


if __name__ == "__main__":
    main()
