# -*- coding: utf-8 -*-
# Copyright: (c) 2027, p7config developers
# GNU General Public License v3.0+ (see LICENSE or https://www.gnu.org/licenses/gpl-3.0.txt)
# SPDX-License-Identifier: GPL-3.0-or-later

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r"""
---
name: modules
short_description: Series X modules as inventory hosts, found by p7ctl search
description:
  - Runs C(p7ctl --json search) on the controller (with the I(range) and I(site) given) and makes
    one host per module that answers.
  - A host is named by the module's MAC (twelve upper-case hex digits, the same whatever its
    address or name) by default, or by its name with I(host_name=name) (then a name two modules
    share, or one no host name can be, falls back to the MAC).
  - Each host has C(p7_mac), C(p7_ip), C(p7_name), C(p7_kind), C(p7_version), C(p7_local_ip),
    C(p7_site), C(p7_shared_ip) (modules fresh from the factory that answer at one address),
    C(p7_shared_mac) (a MAC two modules answer under), C(p7_factory_login) (the module still takes
    the factory login; with I(check_login)), C(p7_scope) (the
    range and site the modules of this source were found with, used by the modules' tasks) and
    C(ansible_connection=local), or C(ansible_host) set to I(jump_host).
  - Hosts are grouped by kind (C(p7_kind_XB)) and by site (C(p7_site_<site>)) unless
    I(kind_groups) or I(site_groups) are false; the constructed options add more.
version_added: "1.0.0"
author: p7config developers (@p7config)
extends_documentation_fragment:
  - constructed
  - inventory_cache
options:
  plugin:
    description: The name of this plugin, so that the source is taken as its own.
    type: str
    required: true
    choices: [p7.config.modules]
  range:
    description:
      - Search this address range too, besides the networks of the controller (p7ctl C(--range)).
      - Addresses, C(a.b.c.d-e.f.g.h) ranges or C(a.b.c.d/n) networks, comma separated.
    type: str
  site:
    description: Search the ranges of this site, as remembered by p7ctl C(site add) (p7ctl C(--site)).
    type: str
  demo:
    description: The simulated modules of the demo that runs on the controller (C(p7ctl --demo)).
    type: bool
    default: false
  p7ctl:
    description: The p7ctl program; a name is looked up in C(PATH).
    type: str
    default: p7ctl
  wait:
    description: How long to wait for answers, in milliseconds (by default p7ctl's own wait).
    type: int
  check_login:
    description:
      - Ask each module whether it still takes the factory login (p7ctl C(search --check-login)),
        for C(p7_factory_login). Reads only; nothing is written.
    type: bool
    default: true
  host_name:
    description: What a host is named by.
    type: str
    choices: [mac, name]
    default: mac
  jump_host:
    description:
      - The host the modules' tasks run on; by default the controller (C(ansible_connection=local)).
    type: str
  kind_groups:
    description: Group the hosts by kind, as C(p7_kind_XB), C(p7_kind_XC).
    type: bool
    default: true
  site_groups:
    description: Group the hosts by site, as C(p7_site_<site>) (the site searched, else C(local)).
    type: bool
    default: true
"""

EXAMPLES = r"""
# p7.modules.yml: every module the controller finds, and those of the site "Plant 2"
plugin: p7.config.modules
site: Plant 2
wait: 1000
keyed_groups:
  - key: p7_version
    prefix: firmware
compose:
  ansible_host_label: p7_name

# The demo's modules, named by their module name
plugin: p7.config.modules
demo: true
host_name: name
"""

import json
import os
import re
import subprocess

from ansible.errors import AnsibleParserError
from ansible.module_utils.common.process import get_bin_path
from ansible.plugins.inventory import BaseInventoryPlugin, Cacheable, Constructable

from ansible_collections.p7.config.plugins.module_utils.p7ctl import normal_mac, p7ctl_command

_GROUP_CHARACTERS = re.compile(r"[^A-Za-z0-9_]")
_HOST_NAME = re.compile(r"^[A-Za-z0-9][A-Za-z0-9_.-]*$")


def group_name(prefix, value):
    return "%s_%s" % (prefix, _GROUP_CHARACTERS.sub("_", str(value)).strip("_") or "none")


class InventoryModule(BaseInventoryPlugin, Constructable, Cacheable):
    NAME = "p7.config.modules"

    def verify_file(self, path):
        return super(InventoryModule, self).verify_file(path) and path.endswith(
            ("p7.yml", "p7.yaml", "p7_modules.yml", "p7_modules.yaml", "modules.yml", "modules.yaml"))

    def _search(self):
        program = self.get_option("p7ctl")
        if os.sep not in program:
            try:
                program = get_bin_path(program)
            except ValueError as e:
                raise AnsibleParserError("p7ctl: %s" % e)
        params = dict((k, self.get_option(k)) for k in ("demo", "wait", "range", "site"))
        cmd, env = p7ctl_command(params, program, ["search", "--check-login"] if self.get_option("check_login") else ["search"])
        try:
            run = subprocess.run(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                 env=dict(os.environ, **env), check=False)
        except OSError as e:
            raise AnsibleParserError("p7ctl could not run: %s" % e)
        out, err = run.stdout.decode("utf-8", "replace"), run.stderr.decode("utf-8", "replace")
        try:
            found = json.loads(out)
        except ValueError:
            raise AnsibleParserError("p7ctl search gave no result (exit status %d): %s" % (run.returncode, err.strip()))
        if isinstance(found, dict) and "error" in found:
            raise AnsibleParserError("p7ctl search: %s" % found["error"])
        if not isinstance(found, list):
            raise AnsibleParserError("p7ctl search gave no list of modules")
        return found

    def _host_names(self, found):
        """Each module's host name: its MAC, or its name where that is one host's and a host name."""
        by_mac = [normal_mac(m.get("mac")) for m in found]
        if self.get_option("host_name") != "name":
            return by_mac
        names = [m.get("name") or "" for m in found]
        return [n if _HOST_NAME.match(n) and names.count(n) == 1 else mac for n, mac in zip(names, by_mac)]

    def _populate(self, found):
        scope = dict((k, self.get_option(k)) for k in ("range", "site") if self.get_option(k))
        site = self.get_option("site") or "local"
        jump = self.get_option("jump_host")
        strict = self.get_option("strict")
        for module, host in zip(found, self._host_names(found)):
            if host is None:
                continue
            self.inventory.add_host(host)
            hostvars = {
                "p7_mac": module.get("mac"), "p7_ip": module.get("ip"), "p7_name": module.get("name"),
                "p7_kind": module.get("kind"), "p7_version": module.get("version"),
                "p7_local_ip": module.get("local_ip"), "p7_site": module.get("site") or site,
                "p7_shared_ip": bool(module.get("shared_ip")), "p7_shared_mac": bool(module.get("shared_mac")),
                "p7_factory_login": bool(module.get("factory_login")),
                "p7_scope": scope,
            }
            if jump:
                hostvars["ansible_host"] = jump
            else:
                hostvars["ansible_connection"] = "local"
            for key, value in hostvars.items():
                self.inventory.set_variable(host, key, value)
            if self.get_option("kind_groups") and module.get("kind"):
                group = self.inventory.add_group(group_name("p7_kind", module["kind"]))
                self.inventory.add_host(host, group=group)
            if self.get_option("site_groups"):
                group = self.inventory.add_group(group_name("p7_site", hostvars["p7_site"]))
                self.inventory.add_host(host, group=group)
            self._set_composite_vars(self.get_option("compose"), hostvars, host, strict=strict)
            self._add_host_to_composed_groups(self.get_option("groups"), hostvars, host, strict=strict)
            self._add_host_to_keyed_groups(self.get_option("keyed_groups"), hostvars, host, strict=strict)

    def parse(self, inventory, loader, path, cache=True):
        super(InventoryModule, self).parse(inventory, loader, path, cache)
        self._read_config_data(path)
        cache_key = self.get_cache_key(path)
        use_cache = self.get_option("cache") and cache
        update_cache = self.get_option("cache") and not cache
        found = None
        if use_cache:
            try:
                found = self._cache[cache_key]
            except KeyError:
                update_cache = True
        if found is None:
            found = self._search()
        if update_cache:
            self._cache[cache_key] = found
        self._populate(found)
