#!/usr/bin/python
# -*- coding: utf-8 -*-
# SPDX-License-Identifier: GPL-3.0-or-later

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r"""
---
module: settings
short_description: Desired settings of series X modules
description:
  - Compares the modules named by O(mac) or O(macs) with O(fields) and writes only the modules
    that differ, each on its own reply, through C(p7ctl apply) on the host the task runs on; a
    module that already holds the values gets no write. Each written module is searched for again
    after its restart (at its new address when O(fields) gives one) and read back.
  - In check mode only C(p7ctl plan) runs and no write is sent. With C(--diff) the fields that
    change are shown before and after (a password only as changed).
version_added: "1.0.0"
author: p7config developers
options:
  mac:
    description: The MAC of one module (with or without spaces, colons or dashes).
    type: str
  macs:
    description: The MACs of several modules.
    type: list
    elements: str
  fields:
    description:
      - The record fields each module should hold, as C(p7ctl fields) names them, with their values.
      - C(Username), C(Password) and C(CloudPswd) are never logged.
    type: dict
    required: true
  p7ctl:
    description: The p7ctl program; a name is looked up in C(PATH).
    type: str
    default: p7ctl
  demo:
    description: The simulated modules of the demo that runs on the host (C(p7ctl --demo)).
    type: bool
    default: false
  user:
    description: The login user the modules are asked with (default the factory login).
    type: str
  password:
    description:
      - The login password, handed to p7ctl in its environment. A module that refuses this login
        is asked with the O(fields) C(Username) and C(Password), when both are given.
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
  - Supports check mode and diff mode.
"""

EXAMPLES = r"""
- name: Line 3 speaks 9600 8N1
  p7.config.settings:
    macs: "{{ line3_macs }}"
    fields:
      BaudRate: 9600
      DataBits: 8
      Parity: 1
      StopBits: 1
    password: "{{ vault_p7_password }}"
"""

RETURN = r"""
modules:
  description: One entry per module, as p7ctl plan or apply gives it.
  returned: always
  type: list
  elements: dict
  sample:
    - mac: "02 77 00 00 00 12"
      ip: 127.77.0.12
      result: changed
      changes: [{field: BaudRate, before: 115200, after: 9600}]
"""

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.p7.config.plugins.module_utils.p7ctl import (
    COMMON_ARGS, EXIT_CHANGES_PENDING, EXIT_DONE, desired_file, failure_message, failures,
    fields_spec, given_fields, run_p7ctl, target_macs)


def diff_of(modules):
    before, after = {}, {}
    for m in modules:
        for c in m.get("changes", []):
            before.setdefault(m["mac"], {})[c["field"]] = "(changed)" if c.get("secret") else c["before"]
            after.setdefault(m["mac"], {})[c["field"]] = "(changed)" if c.get("secret") else c["after"]
    return {"before": before, "after": after}


def main():
    spec = dict(COMMON_ARGS)
    spec.update(mac=dict(type="str"), macs=dict(type="list", elements="str"),
                fields=dict(type="dict", required=True, options=fields_spec()))
    module = AnsibleModule(argument_spec=spec, mutually_exclusive=[("mac", "macs")],
                           required_one_of=[("mac", "macs")], supports_check_mode=True)
    fields = given_fields(module.params["fields"])
    if not fields:
        module.fail_json(msg="fields names no field")
    macs = target_macs(module)
    command = "plan" if module.check_mode else "apply"
    rc, result, err = run_p7ctl(module, [command, "-"], data=desired_file(macs, fields))
    modules = result.get("modules", [])
    wanted = "pending" if module.check_mode else "changed"
    changed = any(m.get("result") == wanted for m in modules)
    out = dict(changed=changed, modules=modules)
    if module._diff:
        out["diff"] = diff_of([m for m in modules if m.get("result") == wanted])
    failed = failures(result)
    if failed or rc not in (EXIT_DONE, EXIT_CHANGES_PENDING):
        module.fail_json(msg=failure_message(failed) or err.strip(), rc=rc, **out)
    module.exit_json(**out)


if __name__ == "__main__":
    main()
