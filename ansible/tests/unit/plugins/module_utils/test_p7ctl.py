# -*- coding: utf-8 -*-
# Copyright: (c) 2027, p7config developers
# GNU General Public License v3.0+ (see LICENSE or https://www.gnu.org/licenses/gpl-3.0.txt)
# SPDX-License-Identifier: GPL-3.0-or-later

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import pytest

from ansible_collections.p7.config.plugins.module_utils.p7ctl import (
    desired_file, failure_message, field_problems, login_problem, normal_mac, p7ctl_command)


@pytest.mark.parametrize("text, digits", [
    ("02 77 00 00 00 12", "027700000012"),
    ("02:77:00:00:00:1a", "02770000001A"),
    ("02-77-00-00-00-12", "027700000012"),
    ("027700000012", "027700000012"),
    ("--config-dir=/tmp", None),
    ("-h", None),
    ("02 77 00 00 00", None),
    ("02 77 00 00 00 12 13", None),
    ("zz 77 00 00 00 12", None),
    ("", None),
    (None, None),
])
def test_mac(text, digits):
    assert normal_mac(text) == digits


@pytest.mark.parametrize("fields, expected", [
    ({"BaudRate": 9600, "ModName": "Line-3", "Password": "pw42"}, []),
    ({"BaudRate": 0}, ["fields.BaudRate must be 1 to 2147483647, not 0"]),
    ({"BaudRate": "fast"}, ["fields.BaudRate must be a whole number, not 'fast'"]),
    ({"FlowControl": 2}, ["fields.FlowControl must be 1, 3 or 5, not 2"]),
    ({"ModName": "x" * 17}, ["fields.ModName is longer than 16 bytes"]),
    ({"Password": "seven77"}, ["fields.Password is longer than 6 bytes"]),
    ({"Username": "a b"}, ["fields.Username may not contain a space"]),
    ({"StaticIP": "10.0.0.300"}, ["fields.StaticIP must be an IPv4 address a.b.c.d, not '10.0.0.300'"]),
    ({"StaticIP": "0.0.0.0"}, ["fields.StaticIP 0.0.0.0 is no address a module can hold"]),
    ({"StaticIP": "127.0.0.5"}, ["fields.StaticIP 127.0.0.5 is no address a module can hold"]),
    ({"StaticIP": "224.0.0.1"}, ["fields.StaticIP 224.0.0.1 is no address a module can hold"]),
    ({"StaticIP": "10.88.1.255", "SubnetMask": "255.255.255.0"},
     ["fields.StaticIP 10.88.1.255 is the network or broadcast address of 255.255.255.0"]),
    ({"StaticIP": "10.88.1.5", "SubnetMask": "255.255.255.0", "GatewayIP": "10.88.2.1"},
     ["fields.GatewayIP 10.88.2.1 lies outside the subnet of 10.88.1.5/255.255.255.0"]),
    ({"StaticIP": "10.88.1.5", "SubnetMask": "255.255.255.0", "GatewayIP": "10.88.1.5"},
     ["fields.GatewayIP 10.88.1.5 is the network, broadcast or the module's own address"]),
    ({"SubnetMask": "255.0.255.0"}, ["fields.SubnetMask 255.0.255.0 is no subnet mask a module can use"]),
    ({"UserMAC": "02 77 00 00 00 12"}, ["fields.UserMAC is no field"]),
])
def test_field_problems(fields, expected):
    assert field_problems(fields) == expected


def test_every_bad_value_is_named():
    problems = field_problems({"BaudRate": -1, "DataBits": 9, "WorkMode": 7, "PackTime": 256})
    assert [p.split()[0] for p in problems] == ["fields.BaudRate", "fields.DataBits", "fields.PackTime", "fields.WorkMode"]


@pytest.mark.parametrize("value, problem", [
    ("admin", None),
    ("toolong", "password is longer than 6 bytes"),
    ("密码密码", "password is longer than 6 bytes"),
    ("a b", "password may not contain a space"),
    ("a\nb", "password may not contain control characters"),
])
def test_login_names_the_option(value, problem):
    assert login_problem("password", value) == problem


def test_values_cannot_become_options():
    params = dict(demo=True, wait=500, range="10.0.0.0/24", site="Plant 2", user="ops", password="pw",
                  change_id="playbook=site.yml user=ops run=1")
    cmd, env = p7ctl_command(params, "/usr/bin/p7ctl", ["survey"], ["027700000012", "--config-dir=/tmp"])
    assert cmd == ["/usr/bin/p7ctl", "--json", "--demo", "--wait=500", "--range=10.0.0.0/24", "--site=Plant 2",
                   "survey", "--", "027700000012", "--config-dir=/tmp"]
    # The login and the change id stay off the command line, where any user of the host sees it.
    assert env == {"P7_USER": "ops", "P7_PASSWORD": "pw", "P7_CHANGE_ID": "playbook=site.yml user=ops run=1"}
    assert not any("ops" in a or "pw" == a for a in cmd)


def test_desired_file_and_failures():
    assert desired_file(["027700000012"], {"BaudRate": 9600}) == \
        '{"shared": {"BaudRate": 9600}, "modules": {"02 77 00 00 00 12": {}}}'
    message = failure_message([{"mac": "02 77 00 00 00 11", "ip": "127.77.0.11", "error": "no answer"},
                               {"mac": "02 77 00 00 00 14", "ip": "127.77.0.14", "error": "login rejected"}])
    assert message == ("2 modules failed: 02 77 00 00 00 11 (127.77.0.11): no answer; "
                       "02 77 00 00 00 14 (127.77.0.14): login rejected")
