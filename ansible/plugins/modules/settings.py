#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright: (c) 2027, p7config developers
# GNU General Public License v3.0+ (see LICENSE or https://www.gnu.org/licenses/gpl-3.0.txt)
# SPDX-License-Identifier: GPL-3.0-or-later

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r"""
---
module: settings
short_description: Desired settings of series X modules
description:
  - Compares the modules named by I(mac) or I(macs) with I(fields) and writes only the modules
    that differ, each on its own reply, through C(p7ctl apply) on the host the task runs on; a
    module that already holds the values gets no write. Each written module is searched for again
    after its restart (at its new address when I(fields) gives one) and read back.
  - On a module host of the C(p7.config.modules) inventory with neither I(mac) nor I(macs), the
    task acts on that module (its C(p7_mac)); this is the way to get one line per module in the recap.
  - With several modules the task is changed when any module was written, and fails naming each
    module that failed.
  - Every value is checked before p7ctl runs, all problems named at once; nothing is sent then.
  - A module that refuses the login of I(user) and I(password) is asked with the I(fields)
    C(Username) and C(Password), when both are given.
  - In check mode only C(p7ctl plan) runs and no write is sent. With C(--diff) the fields that
    change are shown before and after (a password only as changed).
version_added: "1.0.0"
author: p7config developers (@p7config)
extends_documentation_fragment:
  - p7.config.common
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
      - C(StaticIP) is refused when the task names more than one module (they would share it).
    type: dict
    required: true
    suboptions:
      AddrType:
        description:
          - 0 DHCP, 1 static address (0-1).
        type: int
      UpnpPort:
        description:
          - UPnP port (0-65535).
        type: int
      WebPort:
        description:
          - Port of the module's web server (0-65535).
        type: int
      StaticIP:
        description:
          - The module's address when AddrType is 1 (an address a.b.c.d).
        type: str
      GatewayIP:
        description:
          - Gateway (an address a.b.c.d).
        type: str
      SubnetMask:
        description:
          - Subnet mask (an address a.b.c.d).
        type: str
      ModName:
        description:
          - Module name (text, 16 bytes).
        type: str
      Username:
        description:
          - Login user the module keeps (6 bytes, no space).
        type: str
      Password:
        description:
          - Login password the module keeps (6 bytes, no space). Never logged.
        type: str
      DevId:
        description:
          - Device ID (0-65535).
        type: int
      Options:
        description:
          - Option bits, added - 1 send the ID on connecting, 2 the ID with data, 4 RS485, 8 RS422, 16
            restart after 30 failed connections, 32 Link pin, 64 connection index, 128 RFC 2217. On XC
            the ID type - 0 none, 1 on connecting, 2 with data, 3 both (0-255).
        type: int
      BaudRate:
        description:
          - Baud rate of the serial port (1-2147483647).
        type: int
      DataBits:
        description:
          - Data bits (5-8).
        type: int
      Parity:
        description:
          - 1 NONE, 2 ODD, 3 EVEN, 4 MARK, 5 SPACE (1-5).
        type: int
      StopBits:
        description:
          - Stop bits (1-2).
        type: int
      FlowControl:
        description:
          - 1 none, 3 hardware, 5 RS485 (1,3,5).
        type: int
      LocalPort:
        description:
          - The module's own port (0-65535).
        type: int
      RemotePort:
        description:
          - Port of the connection target (0-65535).
        type: int
      RemoteAddr:
        description:
          - Address or host name of the connection target (text, 30 bytes).
        type: str
      ModbusTCP:
        description:
          - 1 Modbus TCP conversion; only with WorkMode 1 or 3 (0-1).
        type: int
      BaudSync:
        description:
          - 1 the baud rate follows the network side (RFC 2217) (0-1).
        type: int
      WorkMode:
        description:
          - 0 UDP, 1 TCP Client, 2 UDP Server, 3 TCP Server, 4 HTTPD Client (0-4).
        type: int
      PackLen:
        description:
          - Serial packing length in bytes (0-2147483647).
        type: int
      PackTime:
        description:
          - Serial packing time in ms (0-255).
        type: int
      TcpSvrCount:
        description:
          - Connections accepted as TCP server (1-8).
        type: int
      TcpStyle:
        description:
          - TCP server - 1 transparent, 2 by ID (dropped without one), 3 by ID (to all without one)
            (1-3).
        type: int
      CloudEnable:
        description:
          - 1 the module connects to the cloud relay (0-1).
        type: int
      CloudId:
        description:
          - Cloud device ID, 20 characters (text, 20 bytes).
        type: str
      CloudPswd:
        description:
          - Cloud communication code, 8 characters (text, 8 bytes). Never logged.
        type: str
attributes:
  check_mode:
    support: full
    description: Runs C(p7ctl plan) only.
  diff_mode:
    support: full
    description: The fields that change, before and after, per module.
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

- name: On every module host of the inventory, its own module
  p7.config.settings:
    fields:
      WorkMode: 3
      LocalPort: 4001
"""

RETURN = r"""
modules:
  description: One entry per module, as p7ctl plan or apply gives it.
  returned: always
  type: list
  elements: dict
  contains:
    mac:
      description: The module's MAC.
      type: str
      sample: "02 77 00 00 00 12"
    ip:
      description: The module's address.
      type: str
      sample: 127.77.0.12
    result:
      description: C(changed), C(unchanged), C(pending) (check mode) or C(failed).
      type: str
    changes:
      description: The fields that differ, before and after (secrets only as changed).
      type: list
      elements: dict
    error:
      description: Why the module failed.
      type: str
      returned: when it failed
  sample:
    - mac: "02 77 00 00 00 12"
      ip: 127.77.0.12
      result: changed
      changes: [{field: BaudRate, before: 115200, after: 9600}]
changed_macs:
  description: The MACs of the modules written (in check mode, that would be).
  returned: always
  type: list
  elements: str
failed_macs:
  description: The MACs of the modules that failed.
  returned: always
  type: list
  elements: str
"""

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.p7.config.plugins.module_utils.p7ctl import (
    COMMON_ARGS, EXIT_CHANGES_PENDING, EXIT_DONE, desired_file, failure_message, failures,
    field_problems, fields_spec, given_fields, run_p7ctl, target_macs)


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
    problems = field_problems(fields)
    if "StaticIP" in fields and len(macs) > 1:
        problems.append("fields.StaticIP would give %d modules one address: name one module with mac" % len(macs))
    if problems:
        module.fail_json(msg="; ".join(problems), problems=problems)
    command = "plan" if module.check_mode else "apply"
    rc, result, err = run_p7ctl(module, [command], operands=["-"], data=desired_file(macs, fields))
    modules = result.get("modules", [])
    wanted = "pending" if module.check_mode else "changed"
    changed_macs = [m.get("mac") for m in modules if m.get("result") == wanted]
    failed = failures(result)
    out = dict(changed=bool(changed_macs), modules=modules, changed_macs=changed_macs,
               failed_macs=[m.get("mac") for m in failed])
    if module._diff:
        out["diff"] = diff_of([m for m in modules if m.get("result") == wanted])
    if failed or rc not in (EXIT_DONE, EXIT_CHANGES_PENDING):
        module.fail_json(msg=failure_message(failed) if failed else err.strip(), rc=rc, **out)
    module.exit_json(**out)


if __name__ == "__main__":
    main()
