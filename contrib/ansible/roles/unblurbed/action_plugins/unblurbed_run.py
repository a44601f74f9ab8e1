# Runs unblurbed on the host through ansible.builtin.command and reads its JSON report on the controller,
# so that one task can be "changed" exactly when a file was changed, show a diff per file, warn of each
# profile in use and leave a summary for the play's last task. The documentation is in
# ../library/unblurbed_run.py.
from ansible.module_utils.parsing.convert_bool import boolean
from ansible.module_utils.six import string_types
from ansible.plugins.action import ActionBase

import json

LINE = 'user_pref("mailnews.start_page.enabled", false);'

# What each state asks of the program, and the results that mean a file changed (or, in a dry run, would).
MODES = {
    ("present", False): (["--patch"], "patched"),
    ("present", True): (["--list"], "patch"),
    ("absent", False): (["--unpatch"], "unpatched"),
    ("absent", True): (["--list", "--unpatch"], "unpatch"),
}

# The program's own report lines for the results worth naming ("already" ones are left out: on a second
# run they would be every file).
LINES = {
    "patch": "patch: {}",
    "patched": "patched: {}",
    "unpatch": "unpatch: {}",
    "unpatched": "unpatched: {}",
    "in-use": "in use, not changed: {}",
    "not-changed": "not changed ({reason}): {}",
    "failed": "error: {}: {reason}",
}


def printable(path, path_bytes=None):
    """The path as the program prints it: control characters, bytes that are not UTF-8 and the backslash
    escaped, so that a file name can neither act on the terminal nor forge a line."""
    raw = bytes.fromhex(path_bytes) if path_bytes else path.encode("utf-8", "surrogateescape")
    out = []
    for c in raw.decode("utf-8", "surrogateescape"):
        o = ord(c)
        if c in "\\\n\r\t":
            out.append({"\\": "\\\\", "\n": "\\n", "\r": "\\r", "\t": "\\t"}[c])
        elif o < 0x20 or o == 0x7F:
            out.append("\\x%02x" % o)
        elif 0xDC80 <= o <= 0xDCFF:
            out.append("\\x%02x" % (o - 0xDC00))
        elif 0x80 <= o <= 0x9F:
            out.extend("\\x%02x" % b for b in c.encode("utf-8"))
        else:
            out.append(c)
    return "".join(out)


def read_report(stdout):
    """The per-file objects and the summary (None when the report was cut short)."""
    files, summary = [], None
    for text in stdout.splitlines():
        try:
            item = json.loads(text)
        except ValueError:
            return files, None
        if isinstance(item, dict) and isinstance(item.get("summary"), dict):
            summary = item["summary"]
        elif isinstance(item, dict) and "result" in item and "path" in item:
            files.append(item)
    return files, summary


class EArguments(Exception):
    pass


class ActionModule(ActionBase):
    _supports_check_mode = True
    _requires_connection = True

    def arguments(self):
        args = self._task.args
        program, folders = args.get("program"), args.get("folders", [])
        state, dry_run = args.get("state", "present"), boolean(args.get("dry_run", False), strict=False)
        if not isinstance(program, string_types) or not program:
            raise EArguments("unblurbed_program must be the program's path on the host")
        # A string taken for a list would be split into its characters, "/" the first: the whole machine.
        if isinstance(folders, string_types) or not isinstance(folders, (list, tuple)):
            raise EArguments(
                "unblurbed_folders must be a list of folders "
                "(on the command line as JSON: -e '{\"unblurbed_folders\": [\"/home\"]}')")
        if (state, dry_run) not in MODES:
            raise EArguments("unblurbed_state must be present or absent, not %r" % (state,))
        options, changing = MODES[(state, dry_run)]
        # "--" ends the options: a folder is only ever a folder, even one whose name begins with "-".
        return [program] + options + ["--json", "--"] + [str(f) for f in folders], changing, dry_run

    def run(self, tmp=None, task_vars=None):
        result = super(ActionModule, self).run(tmp, task_vars)
        try:
            argv, changing, dry_run = self.arguments()
        except EArguments as e:
            result.update(failed=True, msg=str(e))
            return result
        run = self._execute_module(module_name="ansible.builtin.command", module_args={"argv": argv},
                                   task_vars=task_vars)
        rc, stdout, stderr = run.get("rc"), run.get("stdout", ""), run.get("stderr", "")
        files, summary = read_report(stdout)
        changed = [printable(f["path"], f.get("path_bytes")) for f in files if f["result"] == changing]
        in_use = [printable(f["path"], f.get("path_bytes")) for f in files if f["result"] == "in-use"]
        counts = {}
        for f in files:
            counts[f["result"]] = counts.get(f["result"], 0) + 1
        # Ansible takes a result with an exit status other than 0 for a failure unless told otherwise: the
        # program's outcome is judged by the play's last task, after the summary.
        result.update(
            failed=False, cmd=argv, rc=rc, stdout=stdout, stderr=stderr, report=files, summary=summary, counts=counts,
            changed=bool(changed), in_use=in_use, files_changed=changed,
            lines=[self.line(f, dry_run) for f in files if f["result"] in LINES])
        result["problem"] = self.problem(rc, summary, run)
        # Ansible shows a result's warnings as warnings: a profile in use is one, on a failed host too.
        host = task_vars.get("inventory_hostname", "")
        result["warnings"] = ["%s: in use, not changed (close Netscape, then run again): %s" % (host, p)
                              for p in in_use]
        if self._task.diff and changed:
            sign = "-" if changing.startswith("unpatch") else "+"
            result["diff"] = [{"prepared": "--- before: %s\n+++ after: %s\n%s%s\n" % (p, p, sign, LINE)}
                              for p in changed]
        return result

    @staticmethod
    def line(item, dry_run):
        """The program's own report line for a file."""
        text = "in use: {}" if dry_run and item["result"] == "in-use" else LINES[item["result"]]
        return text.format(printable(item["path"], item.get("path_bytes")), reason=item.get("reason"))

    @staticmethod
    def problem(rc, summary, run):
        """Why the run failed, or None: 0 is done, 3 only profiles in use left; a report without its
        summary was cut short."""
        # The command module's own failure (no such program, say) has a text of its own; a program that ran
        # and ended with other than 0 gets "non-zero return code".
        if rc is None or (run.get("failed") and run.get("msg", "non-zero return code") != "non-zero return code"):
            return "unblurbed did not run: %s" % run.get("msg", "no exit status")
        if rc == 2:
            return "unblurbed did not take its command line (a version without --json or --unpatch?)"
        if rc not in (0, 3):
            return "unblurbed ended with exit status %d" % rc
        if summary is None:
            return "unblurbed's report ended without its summary line"
        return None
