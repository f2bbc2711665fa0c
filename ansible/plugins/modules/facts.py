#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright: (c) 2027, p7config developers
# GNU General Public License v3.0+ (see LICENSE or https://www.gnu.org/licenses/gpl-3.0.txt)
# SPDX-License-Identifier: GPL-3.0-or-later

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r"""
---
module: facts
short_description: Every series X module the host reaches, as facts
description:
  - Searches from the host the task runs on and reads every module that answers (or the ones
    named by I(macs)) through C(p7ctl survey), and sets the fact C(p7_modules).
  - For each module the fact holds its address, name, MAC, firmware version, kind, the PC address
    that reached it, and the fields of a read (C(base), C(port) and C(cloud), secrets masked).
  - A module that cannot be read (a login it refuses) is listed with its C(error), and a warning.
  - On a module host of the C(p7.config.modules) inventory with no I(macs), that module only.
version_added: "1.0.0"
author: p7config developers (@p7config)
extends_documentation_fragment:
  - p7.config.common
options:
  macs:
    description: Only these modules (MACs with or without spaces, colons or dashes).
    type: list
    elements: str
attributes:
  check_mode:
    support: full
    description: Sends no write in any mode.
notes:
  - Sends no write; supports check mode.
"""

EXAMPLES = r"""
- name: What answers in this plant
  p7.config.facts:

- name: The names found
  ansible.builtin.debug:
    msg: "{{ p7_modules | map(attribute='name') | list }}"
"""

RETURN = r"""
ansible_facts:
  description: The facts set.
  returned: always
  type: dict
  contains:
    p7_modules:
      description: One entry per module found.
      type: list
      elements: dict
      contains:
        mac:
          description: The module's MAC, as p7ctl prints it.
          type: str
          sample: "02 77 00 00 00 12"
        ip:
          description: The address the module answered from.
          type: str
          sample: 127.77.0.12
        name:
          description: The module's name.
          type: str
        kind:
          description: C(XB), C(XC), or C(none) for a firmware this program does not support.
          type: str
        version:
          description: The firmware version.
          type: int
        local_ip:
          description: The address of the host that reached it.
          type: str
        base:
          description: The base block's fields (C(Password) masked).
          type: dict
        port:
          description: The serial port's fields.
          type: dict
        cloud:
          description: The cloud block's fields, on modules that have one (C(CloudPswd) masked).
          type: dict
        exit:
          description: p7ctl's exit status for this module; 0 when it was read.
          type: int
        error:
          description: Why the module could not be read.
          type: str
          returned: when it could not be read
"""

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.p7.config.plugins.module_utils.p7ctl import COMMON_ARGS, run_p7ctl, target_macs


def main():
    spec = dict(COMMON_ARGS)
    spec.update(macs=dict(type="list", elements="str"))
    module = AnsibleModule(argument_spec=spec, supports_check_mode=True)
    macs = target_macs(module) if module.params["macs"] else []
    rc, result, err = run_p7ctl(module, ["survey"], operands=macs)
    if not isinstance(result, list):
        module.fail_json(msg="p7ctl survey gave no list (exit status %d): %s" % (rc, err.strip()), rc=rc)
    # A module that could not be read is a fact too: it stays in the list with its error.
    for m in result:
        if m.get("exit", 0) != 0:
            module.warn("%s: %s" % (m.get("mac"), m.get("error")))
    module.exit_json(changed=False, ansible_facts=dict(p7_modules=result))


if __name__ == "__main__":
    main()
