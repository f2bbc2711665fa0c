# -*- coding: utf-8 -*-
# Copyright: (c) 2027, p7config developers
# GNU General Public License v3.0+ (see LICENSE or https://www.gnu.org/licenses/gpl-3.0.txt)
# SPDX-License-Identifier: GPL-3.0-or-later

from __future__ import absolute_import, division, print_function

__metaclass__ = type


class ModuleDocFragment(object):
    """The options every p7.config module shares: how p7ctl is run and the modules are asked."""

    DOCUMENTATION = r"""
options:
  p7ctl:
    description: The p7ctl program on the host the task runs on; a name is looked up in C(PATH).
    type: str
    default: p7ctl
  demo:
    description: The simulated modules of the demo that runs on the host (C(p7ctl --demo)).
    type: bool
    default: false
  user:
    description:
      - The login user the modules are asked with (by default the login p7ctl keeps for each
        module, else the factory login).
      - It reaches p7ctl in its environment, never on its command line.
    type: str
  password:
    description:
      - The login password the modules are asked with.
      - It reaches p7ctl in its environment, never on its command line, and is never logged.
    type: str
  range:
    description:
      - Search this address range too, besides the networks of the host (p7ctl C(--range)), for
        modules beyond a router.
      - Addresses, C(a.b.c.d-e.f.g.h) ranges or C(a.b.c.d/n) networks, comma separated.
    type: str
  site:
    description: Search the ranges of this site too, as remembered by p7ctl C(site add) (p7ctl C(--site)).
    type: str
  wait:
    description: How long to wait for answers, in milliseconds (by default p7ctl's own wait).
    type: int
  change_id:
    description:
      - The id the change history keeps with each change of this task.
      - By default the playbook, the controller's user and an id of this playbook run.
    type: str
"""

    # The waves an upgrade of several modules runs in (p7ctl apply --parallel, --max-failures).
    WAVES = r"""
options:
  parallel:
    description:
      - How many modules are upgraded at once after the first, which goes alone and must succeed
        (p7ctl C(--parallel)); C(1) upgrades them one after another.
      - Each module is upgraded as soon as its own write is over; modules on one address are never
        upgraded at once.
    type: int
    default: 4
  max_failures:
    description:
      - How many upgrades may fail after the first before no further upgrade starts (p7ctl
        C(--max-failures)); the first may not fail. The modules not started fail saying so.
    type: int
    default: 2
"""
