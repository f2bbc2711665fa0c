# -*- coding: utf-8 -*-
# Copyright: (c) 2027, p7config developers
# GNU General Public License v3.0+ (see LICENSE or https://www.gnu.org/licenses/gpl-3.0.txt)
# SPDX-License-Identifier: GPL-3.0-or-later
"""What the p7.config modules share: their common options, the checks of every value before
p7ctl runs, and one way to run p7ctl --json on the host the task runs on."""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import json
import os
import re

# The record fields a desired-settings file takes, as "p7ctl fields" names them, with what each
# may hold (UserMAC is not one: a module would answer under another MAC than it is named by).
# A range is (lowest, highest); "ip" an IPv4 address; ("text", N) at most N bytes.
FIELDS = {
    "AddrType": (0, 1), "UpnpPort": (0, 65535), "WebPort": (0, 65535),
    "StaticIP": "ip", "GatewayIP": "ip", "SubnetMask": "ip", "ModName": ("text", 16),
    "Username": ("login", 6), "Password": ("login", 6), "DevId": (0, 65535), "Options": (0, 255),
    "BaudRate": (1, 2147483647), "DataBits": (5, 8), "Parity": (1, 5), "StopBits": (1, 2),
    "FlowControl": (1, 5), "LocalPort": (0, 65535), "RemotePort": (0, 65535),
    "RemoteAddr": ("text", 30), "ModbusTCP": (0, 1), "BaudSync": (0, 1), "WorkMode": (0, 4),
    "PackLen": (0, 2147483647), "PackTime": (0, 255), "TcpSvrCount": (1, 8),
    "TcpStyle": (1, 3), "CloudEnable": (0, 1), "CloudId": ("text", 20), "CloudPswd": ("text", 8),
}
FIELD_NAMES = tuple(FIELDS)
FLOW_CONTROLS = (1, 3, 5)
# Logins and secrets never reach a log; the user a module keeps is no secret (facts show it).
SECRET_FIELDS = ("Password", "CloudPswd")
# The bytes a module keeps for its login user and password.
LOGIN_BYTES = 6

COMMON_ARGS = dict(
    p7ctl=dict(type="str", default="p7ctl"),
    demo=dict(type="bool", default=False),
    user=dict(type="str"),
    password=dict(type="str", no_log=True),
    range=dict(type="str"),
    site=dict(type="str"),
    wait=dict(type="int"),
    change_id=dict(type="str"),
)

# p7ctl's exit statuses.
EXIT_DONE = 0
EXIT_CHANGES_PENDING = 10

_MAC_SEPARATORS = re.compile(r"[\s:.-]")
_MAC_HEX = re.compile(r"^[0-9A-Fa-f]{12}$")
_RANGE = re.compile(r"^[0-9./,\s-]+$")


def fields_spec():
    """The fields option: every field by name, numbers as int, secrets no_log."""
    return dict((name, dict(type="int" if isinstance(FIELDS[name][0], int) else "str",
                            no_log=name in SECRET_FIELDS)) for name in FIELD_NAMES)


def given_fields(fields):
    """The fields a task named (Ansible sets the others to None)."""
    return dict((k, v) for k, v in (fields or {}).items() if v is not None)


def normal_mac(text):
    """The MAC as twelve upper-case hex digits, or None when it is none."""
    if not isinstance(text, str):
        return None
    digits = _MAC_SEPARATORS.sub("", text)
    return digits.upper() if _MAC_HEX.match(digits) else None


def spaced_mac(digits):
    """Twelve hex digits as p7ctl prints a MAC."""
    return " ".join(digits[i:i + 2] for i in range(0, 12, 2))


def ipv4(text):
    """The address as four numbers, or None."""
    if not isinstance(text, str):
        return None
    parts = text.strip().split(".")
    if len(parts) != 4 or not all(p.isdigit() and len(p) <= 3 and int(p) <= 255 for p in parts):
        return None
    return tuple(int(p) for p in parts)


def _as_int(value):
    return int(value, 10) if isinstance(value, str) else value


def _mask_bits(mask):
    """The prefix length of a subnet mask, or None when its ones are not contiguous."""
    n = (mask[0] << 24) | (mask[1] << 16) | (mask[2] << 8) | mask[3]
    inverted = ~n & 0xFFFFFFFF
    return None if inverted & (inverted + 1) else 32 - bin(inverted).count("1")


def login_problem(option, value):
    """What is wrong with a login user or password a module is to keep or be asked with."""
    if not isinstance(value, str):
        return "%s must be text" % option
    if " " in value:
        return "%s may not contain a space" % option
    if any(ord(c) < 32 or ord(c) == 127 for c in value):
        return "%s may not contain control characters" % option
    try:
        length = len(value.encode("gbk"))
    except UnicodeEncodeError:
        return "%s holds characters a module cannot keep" % option
    if length > LOGIN_BYTES:
        return "%s is longer than %d bytes" % (option, LOGIN_BYTES)
    return None


def field_problems(fields, option="fields"):
    """Every value of fields a module could not take, each named (an empty list when all fit)."""
    problems = []
    for name in sorted(fields):
        value = fields[name]
        rule = FIELDS.get(name)
        where = "%s.%s" % (option, name)
        if rule is None:
            problems.append("%s is no field" % where)
        elif rule == "ip":
            if ipv4(value) is None:
                problems.append("%s must be an IPv4 address a.b.c.d, not %r" % (where, value))
        elif rule[0] == "login":
            problem = login_problem(where, value)
            if problem:
                problems.append(problem)
        elif rule[0] == "text":
            if not isinstance(value, str):
                problems.append("%s must be text" % where)
            elif any(ord(c) < 32 or ord(c) == 127 for c in value):
                problems.append("%s may not contain control characters" % where)
            else:
                try:
                    if len(value.encode("gbk")) > rule[1]:
                        problems.append("%s is longer than %d bytes" % (where, rule[1]))
                except UnicodeEncodeError:
                    problems.append("%s holds characters a module cannot keep" % where)
        else:
            try:
                number = _as_int(value)
            except ValueError:
                number = None
            if isinstance(number, bool) or not isinstance(number, int):
                problems.append("%s must be a whole number, not %r" % (where, value))
            elif not rule[0] <= number <= rule[1]:
                problems.append("%s must be %d to %d, not %d" % (where, rule[0], rule[1], number))
            elif name == "FlowControl" and number not in FLOW_CONTROLS:
                problems.append("%s must be 1, 3 or 5, not %d" % (where, number))
    problems += address_problems(fields, option)
    return problems


def address_problems(fields, option="fields"):
    """The address rules a module's own address and gateway follow."""
    ip, gateway, mask = (ipv4(fields.get(n)) for n in ("StaticIP", "GatewayIP", "SubnetMask"))
    problems = []
    bits = None
    if mask is not None:
        bits = _mask_bits(mask)
        if bits is None or bits == 0 or bits > 30:
            problems.append("%s.SubnetMask %s is no subnet mask a module can use" % (option, fields["SubnetMask"]))
            bits = None
    if ip is not None:
        first = ip[0]
        if ip == (0, 0, 0, 0) or first == 127 or first >= 224 or first == 0:
            problems.append("%s.StaticIP %s is no address a module can hold" % (option, fields["StaticIP"]))
        elif bits is not None:
            host_mask = (1 << (32 - bits)) - 1
            n = (ip[0] << 24) | (ip[1] << 16) | (ip[2] << 8) | ip[3]
            if n & host_mask in (0, host_mask):
                problems.append("%s.StaticIP %s is the network or broadcast address of %s"
                                % (option, fields["StaticIP"], fields["SubnetMask"]))
            if gateway is not None:
                g = (gateway[0] << 24) | (gateway[1] << 16) | (gateway[2] << 8) | gateway[3]
                if g & ~host_mask != n & ~host_mask:
                    problems.append("%s.GatewayIP %s lies outside the subnet of %s/%s"
                                    % (option, fields["GatewayIP"], fields["StaticIP"], fields["SubnetMask"]))
                elif g & host_mask in (0, host_mask) or g == n:
                    problems.append("%s.GatewayIP %s is the network, broadcast or the module's own address"
                                    % (option, fields["GatewayIP"]))
    return problems


def target_macs(module, default=None):
    """The modules of the task, checked: MACs as p7ctl takes them, each once."""
    macs = list(module.params.get("macs") or [])
    if module.params.get("mac"):
        macs.insert(0, module.params["mac"])
    if not macs:
        module.fail_json(msg="name the modules with mac or macs (or run the task on a module host of the "
                             "p7.config.modules inventory)")
    bad = [m for m in macs if normal_mac(m) is None]
    if bad:
        module.fail_json(msg="not a MAC address (12 hex digits, with or without spaces, colons or dashes): %s"
                             % ", ".join(repr(m) for m in bad))
    seen, result = set(), []
    for digits in (normal_mac(m) for m in macs):
        if digits not in seen:
            seen.add(digits)
            result.append(digits)
    return result


def check_common(module):
    """The common options, checked before p7ctl runs; a problem names the option."""
    p = module.params
    problems = []
    for option in ("user", "password"):
        if p.get(option) is not None:
            problem = login_problem(option, p[option])
            if problem:
                problems.append(problem)
    if p.get("wait") is not None and p["wait"] < 0:
        problems.append("wait must not be negative")
    if p.get("range") and not _RANGE.match(p["range"]):
        problems.append("range must be addresses, a.b.c.d-e.f.g.h ranges or a.b.c.d/n networks, comma separated")
    if p.get("site") is not None and (not p["site"].strip() or any(ord(c) < 32 for c in p["site"])):
        problems.append("site must name a site")
    if problems:
        module.fail_json(msg="; ".join(problems))


def _program(module):
    name = module.params["p7ctl"]
    if os.sep in name:
        if not os.access(name, os.X_OK):
            module.fail_json(msg="p7ctl %s is not an executable program" % name)
        return name
    return module.get_bin_path(name, required=True)


def p7ctl_command(params, program, args, operands=()):
    """The command line and the environment of one p7ctl run. Option values are joined to their
    option and operands follow "--", so no value can be taken as an option; the login and the
    change id travel in the environment, never on the command line."""
    cmd = [program, "--json"]
    if params.get("demo"):
        cmd.append("--demo")
    if params.get("wait") is not None:
        cmd.append("--wait=%d" % params["wait"])
    # Passed on only when given: a p7ctl without them refuses them by name.
    if params.get("range"):
        cmd.append("--range=%s" % params["range"])
    if params.get("site"):
        cmd.append("--site=%s" % params["site"])
    cmd += list(args)
    if operands:
        cmd += ["--"] + list(operands)
    env = {}
    if params.get("user") is not None:
        env["P7_USER"] = params["user"]
    if params.get("password") is not None:
        env["P7_PASSWORD"] = params["password"]
    if params.get("change_id"):
        env["P7_CHANGE_ID"] = params["change_id"]
    return cmd, env


def run_p7ctl(module, args, operands=(), data=None, changes=True, fail_on_error=True):
    """Runs p7ctl --json with the task's login and scope; returns (exit status, parsed JSON, stderr).
    The desired settings go on standard input, never in a file. A run that changes nothing
    (changes=False) carries no change id. With fail_on_error=False an error p7ctl reports is
    returned as it stands rather than failing the task."""
    check_common(module)
    params = module.params if changes else dict(module.params, change_id=None)
    cmd, env = p7ctl_command(params, _program(module), args, operands)
    rc, out, err = module.run_command(cmd, data=data, environ_update=env, binary_data=False)
    try:
        result = json.loads(out) if out.strip() else None
    except ValueError:
        result = None
    if result is None:
        module.fail_json(msg="p7ctl gave no result (exit status %d): %s" % (rc, err.strip()), rc=rc, stderr=err)
    if fail_on_error and isinstance(result, dict) and "error" in result and "modules" not in result:
        module.fail_json(msg=result["error"], rc=rc, stderr=err)
    return rc, result, err


def desired_file(macs, shared):
    """A desired-settings file giving every module the shared part."""
    return json.dumps({"shared": shared, "modules": dict((spaced_mac(mac), {}) for mac in macs)})


def failures(result):
    return [m for m in result.get("modules", []) if m.get("result") == "failed"]


def failure_message(failed):
    """Each failed module named, with its reason."""
    return "%d module%s failed: %s" % (len(failed), "" if len(failed) == 1 else "s",
                                       "; ".join("%s (%s): %s" % (m.get("mac"), m.get("ip", "?"), m.get("error", "failed"))
                                                 for m in failed))
