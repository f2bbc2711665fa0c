#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright: (c) 2027, p7config developers
# GNU General Public License v3.0+ (see LICENSE or https://www.gnu.org/licenses/gpl-3.0.txt)
# SPDX-License-Identifier: GPL-3.0-or-later

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r"""
---
module: history
short_description: The change history of the host p7ctl runs on
description:
  - Reads the change history of the host the task runs on (C(p7ctl history)), oldest first -
    every write, restart, factory reset, address assignment, login change and upgrade made there
    by p7config or p7ctl, passwords never shown.
  - On a module host of the C(p7.config.modules) inventory with no I(mac), that module's lines.
version_added: "1.0.0"
author: p7config developers (@p7config)
options:
  mac:
    description: Only the lines of this module (with or without spaces, colons or dashes).
    type: str
  change_id:
    description: Only the lines with this change id.
    type: str
  p7ctl:
    description: The p7ctl program on the host the task runs on; a name is looked up in C(PATH).
    type: str
    default: p7ctl
  demo:
    description: The history of the demo's modules (C(p7ctl --demo)).
    type: bool
    default: false
attributes:
  check_mode:
    support: full
    description: Reads only.
notes:
  - Sends nothing to any module; supports check mode.
"""

EXAMPLES = r"""
- name: What was changed on this module
  p7.config.history:
  register: changes

- name: The last change
  ansible.builtin.debug:
    msg: "{{ changes.entries | last }}"
"""

RETURN = r"""
entries:
  description: One entry per change, oldest first.
  returned: always
  type: list
  elements: dict
  contains:
    time:
      description: When, in UTC.
      type: str
      sample: "2027-01-05T00:12:03.120Z"
    user:
      description: Who made the change.
      type: str
    host:
      description: The computer it was made from.
      type: str
    frontEnd:
      description: C(p7config) or C(p7ctl).
      type: str
    mac:
      description: The module's MAC.
      type: str
    address:
      description: The module's address.
      type: str
    operation:
      description: C(write), C(restart), C(reset), C(assign), C(upgrade) and the like.
      type: str
    outcome:
      description: How it ended.
      type: str
    changes:
      description: The fields before and after (secrets only as changed).
      type: list
      elements: dict
    detail:
      description: More about the change, when there is more.
      type: str
      returned: when there is more
    changeId:
      description: The id of the run that made the change, when it had one.
      type: str
      returned: when the change had one
"""

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.p7.config.plugins.module_utils.p7ctl import normal_mac, run_p7ctl


def main():
    module = AnsibleModule(argument_spec=dict(mac=dict(type="str"), change_id=dict(type="str"),
                                              p7ctl=dict(type="str", default="p7ctl"),
                                              demo=dict(type="bool", default=False)),
                           supports_check_mode=True)
    args = ["history"]
    if module.params["mac"] is not None:
        mac = normal_mac(module.params["mac"])
        if mac is None:
            module.fail_json(msg="mac is not a MAC address (12 hex digits, with or without spaces, colons or dashes): %r"
                                 % module.params["mac"])
        args.append("--mac=%s" % mac)
    rc, result, err = run_p7ctl(module, args, changes=False)
    if not isinstance(result, list) or rc != 0:
        module.fail_json(msg="p7ctl history gave no list (exit status %d): %s" % (rc, err.strip()), rc=rc)
    wanted = module.params["change_id"]
    entries = [e for e in result if wanted is None or wanted in (e.get("changeId"), e.get("change_id"))]
    module.exit_json(changed=False, entries=entries)


if __name__ == "__main__":
    main()
