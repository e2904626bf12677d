#!/bin/sh
# The print command of the report viewer: prints sb.txt, the copy of the report the viewer has just
# written beside this file, as plain text. The printer is the system's default printer, or the one
# named by PENSORA_PRINTER. The viewer starts this detached and does not wait for it.
cd "$(dirname "$0")" || exit 1
if [ -n "${PENSORA_PRINTER:-}" ]; then
    exec lp -d "$PENSORA_PRINTER" -- sb.txt
fi
exec lp -- sb.txt
