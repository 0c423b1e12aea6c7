"""What the solver tests need: lp_solve, glpsol, cbc and a built
tarnflux-export. Where one is missing they skip (status 77), or fail when
TARNFLUX_NO_SKIP is set, as .ci/run sets it."""
import os
import shutil

SKIP = 77
SOLVERS = ("lp_solve", "glpsol", "cbc")


def missing_status(exporter):
    """None when every tool is there; else the status to end with, after
    saying what is missing."""
    absent = [s for s in SOLVERS if shutil.which(s) is None]
    if not exporter or not os.path.exists(exporter):
        absent.append("tarnflux-export (not built: its libraries are missing)")
    if not absent:
        return None
    fails = os.environ.get("TARNFLUX_NO_SKIP") is not None
    print(("missing: " if fails else "skipped: missing: ") + ", ".join(absent)
          + " (scripts/install-deps.sh installs them)")
    return 1 if fails else SKIP
