# -*- coding: utf-8 -*-
# Copyright: (c) 2027, p7config developers
# GNU General Public License v3.0+ (see LICENSE or https://www.gnu.org/licenses/gpl-3.0.txt)
# SPDX-License-Identifier: GPL-3.0-or-later

from __future__ import absolute_import, division, print_function

__metaclass__ = type

from ansible_collections.p7.config.plugins.plugin_utils.module_host import ModuleHostAction


class ActionModule(ModuleHostAction):
    MAC_OPTION = "mac"
    TAKES_SCOPE = True
