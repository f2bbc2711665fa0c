# -*- coding: utf-8 -*-
# Copyright: (c) 2027, p7config developers
# GNU General Public License v3.0+ (see LICENSE or https://www.gnu.org/licenses/gpl-3.0.txt)
# SPDX-License-Identifier: GPL-3.0-or-later
"""p7.config.backup on the controller: the module reads the modules on the host p7ctl runs on
and hands the backup back; this writes it to dest here, as fetch does, with mode 0600 and as a
whole (a file half written is never left). The backup already at dest goes to the module, which
keeps it when the modules still hold what it says."""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import hashlib
import os
import stat
import tempfile

from ansible.module_utils.common.text.converters import to_bytes, to_text
from ansible_collections.p7.config.plugins.plugin_utils.module_host import ModuleHostAction

# As the module takes it: a desired-settings file is never larger.
MAX_PREVIOUS_BYTES = 8 * 1024 * 1024


def _sha1(data):
    return hashlib.sha1(data).hexdigest()


class ActionModule(ModuleHostAction):
    MAC_OPTION = "macs"
    TAKES_SCOPE = True

    _dest = None

    def _more_args(self, task_vars):
        previous = self._previous()
        return {} if previous is None else {"previous": to_text(previous, errors="surrogate_or_strict")}

    def _previous(self):
        """The backup at dest, when it is a regular file of ours to read."""
        try:
            st = os.stat(self._dest)
        except OSError:
            return None
        if not stat.S_ISREG(st.st_mode) or st.st_size > MAX_PREVIOUS_BYTES:
            return None
        with open(self._dest, "rb") as f:
            return f.read(MAX_PREVIOUS_BYTES + 1)

    def _write(self, data):
        """dest replaced as a whole by a file only its owner reads."""
        folder = os.path.dirname(self._dest) or "."
        if not os.path.isdir(folder):
            os.makedirs(folder, mode=0o700)
        fd, scratch = tempfile.mkstemp(dir=folder, prefix=".p7-backup-")
        try:
            with os.fdopen(fd, "wb") as f:
                f.write(data)
                f.flush()
                os.fsync(f.fileno())
            os.chmod(scratch, 0o600)
            os.replace(scratch, self._dest)
        except BaseException:
            if os.path.exists(scratch):
                os.unlink(scratch)
            raise

    def run(self, tmp=None, task_vars=None):
        dest = self._task.args.get("dest")
        if not isinstance(dest, str) or not dest.strip():
            return dict(failed=True, msg="dest must name the file on the controller the backup goes to")
        dest = os.path.expanduser(dest)
        if not os.path.isabs(dest):
            dest = self._loader.path_dwim(dest)
        if dest.endswith(os.sep) or os.path.isdir(dest):
            return dict(failed=True, msg="dest %s is a folder: name the file the backup goes to" % dest)
        self._dest = dest
        result = super(ActionModule, self).run(tmp, task_vars)
        content = result.pop("content", None)
        result["dest"] = dest
        if result.get("failed"):
            return result
        if content is None:
            # The modules still hold what dest keeps: it stays as it is.
            previous = self._previous()
            if previous is not None:
                result["checksum"] = _sha1(previous)
            return result
        data = to_bytes(content, errors="surrogate_or_strict")
        result.update(changed=True, checksum=_sha1(data), size=len(data))
        if self._play_context.check_mode:
            return result
        try:
            self._write(data)
        except OSError as e:
            result.update(failed=True, msg="cannot write %s: %s" % (dest, e))
        return result
