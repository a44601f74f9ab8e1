#!/usr/bin/python
# The documentation of the role's action (action_plugins/unblurbed_run.py), which runs on the controller
# and calls ansible.builtin.command on the host: this file is never sent to a host.

DOCUMENTATION = r"""
module: unblurbed_run
short_description: Run unblurbed on the host and read its JSON report
description:
  - Runs C(PROGRAM --patch --json -- FOLDER...) (C(--unpatch) for I(state=absent), with C(--list) for
    I(dry_run)) on the host, with no shell between, and reads the report.
  - Changed only when a file was changed (in a dry run, when a run would change one); in diff mode, one
    diff per file with the line added or taken out. Each profile in use is a warning.
  - Never fails on the program's own outcome; the result's C(problem) says why a run failed, for a later
    task to fail the host on.
options:
  program:
    description: The program's path on the host.
    type: str
    required: true
  folders:
    description: The folders to search; an empty list searches every fixed drive.
    type: list
    elements: str
    default: []
  state:
    description: C(present) patches the files, C(absent) takes the line out again.
    type: str
    choices: [present, absent]
    default: present
  dry_run:
    description: Run the program's dry run (C(--list)): nothing is written.
    type: bool
    default: false
author: The unblurbed developers
"""

RETURN = r"""
files_changed: {description: The paths of the files changed (in a dry run, that a run would change)., type: list, returned: always}
in_use: {description: The paths of the profiles in use, left for a later run., type: list, returned: always}
lines: {description: The program's report line for each file changed, in use, not changed or failed., type: list, returned: always}
counts: {description: How many files had each result., type: dict, returned: always}
report: {description: The per-file objects of the JSON report., type: list, returned: always}
summary: {description: The report's summary object, or null when the report was cut short., type: dict, returned: always}
problem: {description: Why the run failed, or null., type: str, returned: always}
"""
