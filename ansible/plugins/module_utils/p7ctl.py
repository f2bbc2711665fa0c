# -*- coding: utf-8 -*-
# SPDX-License-Identifier: GPL-3.0-or-later
"""What the p7.config modules share: their common options and one way to run p7ctl --json on
the host the task runs on (the jump host of a plant's network)."""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import json
import os

# The record fields a desired-settings file takes, as "p7ctl fields" names them (UserMAC is not
# one: a module would answer under another MAC than it is named by).
FIELD_NAMES = (
    "AddrType", "UpnpPort", "WebPort", "StaticIP", "GatewayIP", "SubnetMask", "ModName",
    "Username", "Password", "DevId", "Options",
    "BaudRate", "DataBits", "Parity", "StopBits", "FlowControl", "LocalPort", "RemotePort",
    "RemoteAddr", "ModbusTCP", "BaudSync", "WorkMode", "PackLen", "PackTime", "TcpSvrCount",
    "TcpStyle", "CloudEnable", "CloudId", "CloudPswd",
)
# Logins and secrets never reach a log.
SECRET_FIELDS = ("Username", "Password", "CloudPswd")

COMMON_ARGS = dict(
    p7ctl=dict(type="str", default="p7ctl"),
    demo=dict(type="bool", default=False),
    user=dict(type="str", no_log=True),
    password=dict(type="str", no_log=True),
    range=dict(type="str"),
    site=dict(type="str"),
    wait=dict(type="int"),
)

# p7ctl's exit statuses.
EXIT_DONE = 0
EXIT_CHANGES_PENDING = 10


def fields_spec():
    """The fields option: every field by name, secrets no_log."""
    return dict((name, dict(type="raw", no_log=name in SECRET_FIELDS)) for name in FIELD_NAMES)


def given_fields(fields):
    """The fields a task named (Ansible sets the others to None)."""
    return dict((k, v) for k, v in (fields or {}).items() if v is not None)


def target_macs(module):
    macs = list(module.params.get("macs") or [])
    if module.params.get("mac"):
        macs.insert(0, module.params["mac"])
    if not macs:
        module.fail_json(msg="name the modules with mac or macs")
    return macs


def _program(module):
    name = module.params["p7ctl"]
    if os.sep in name:
        if not os.access(name, os.X_OK):
            module.fail_json(msg="%s is not an executable p7ctl" % name)
        return name
    return module.get_bin_path(name, required=True)


def run_p7ctl(module, args, data=None):
    """Runs p7ctl --json with the task's login and scope; returns (exit status, parsed JSON, stderr).
    The password goes in the environment, never on the command line, and the desired settings
    on standard input, never in a file."""
    cmd = [_program(module), "--json"]
    p = module.params
    if p["demo"]:
        cmd.append("--demo")
    if p["user"] is not None:
        cmd += ["--user", p["user"]]
    if p["wait"] is not None:
        cmd += ["--wait", str(p["wait"])]
    # Passed on only when given: a p7ctl without them refuses them by name.
    if p["range"]:
        cmd += ["--range", p["range"]]
    if p["site"]:
        cmd += ["--site", p["site"]]
    cmd += args
    env = {}
    if p["password"] is not None:
        env["P7_PASSWORD"] = p["password"]
    rc, out, err = module.run_command(cmd, data=data, environ_update=env, binary_data=False)
    try:
        result = json.loads(out) if out.strip() else None
    except ValueError:
        result = None
    if result is None:
        module.fail_json(msg="p7ctl gave no result (exit status %d): %s" % (rc, err.strip()), rc=rc, stderr=err)
    if isinstance(result, dict) and "error" in result and "modules" not in result:
        module.fail_json(msg=result["error"], rc=rc, stderr=err)
    return rc, result, err


def desired_file(macs, shared):
    """A desired-settings file giving every module the shared part."""
    return json.dumps({"shared": shared, "modules": dict((mac, {}) for mac in macs)})


def failures(result):
    return [m for m in result.get("modules", []) if m.get("result") == "failed"]


def failure_message(failed):
    return "; ".join("%s: %s" % (m.get("mac"), m.get("error", "failed")) for m in failed)
