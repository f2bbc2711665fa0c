#!/usr/bin/python
# -*- coding: utf-8 -*-
# SPDX-License-Identifier: GPL-3.0-or-later

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r"""
---
module: facts
short_description: Every series X module the host reaches, as facts
description:
  - Searches from the host the task runs on and reads every module that answers (or the ones
    named by O(macs)) through C(p7ctl survey), and sets the fact C(p7_modules): for each module
    its address, name, MAC, firmware version, kind, the PC address that reached it, and the
    fields of a read (C(base), C(port) and C(cloud), secrets masked).
  - A module that cannot be read (a login it refuses) is listed with its C(error), and a warning.
  - Sends no write; supports check mode.
version_added: "1.0.0"
author: p7config developers
options:
  macs:
    description: Only these modules.
    type: list
    elements: str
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
"""

EXAMPLES = r"""
- name: What answers in this plant
  p7.config.facts:
- ansible.builtin.debug:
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
"""

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.p7.config.plugins.module_utils.p7ctl import COMMON_ARGS, run_p7ctl


def main():
    spec = dict(COMMON_ARGS)
    spec.update(macs=dict(type="list", elements="str"))
    module = AnsibleModule(argument_spec=spec, supports_check_mode=True)
    rc, result, err = run_p7ctl(module, ["survey"] + list(module.params["macs"] or []))
    if not isinstance(result, list):
        module.fail_json(msg="p7ctl survey gave no list (exit status %d): %s" % (rc, err.strip()), rc=rc)
    # A module that could not be read is a fact too: it stays in the list with its error.
    for m in result:
        if m.get("exit", 0) != 0:
            module.warn("%s: %s" % (m.get("mac"), m.get("error")))
    module.exit_json(changed=False, ansible_facts=dict(p7_modules=result))


if __name__ == "__main__":
    main()
