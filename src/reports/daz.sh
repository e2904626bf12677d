#!/bin/sh
# The print command of the report viewer: prints the copy of the report the viewer names (sb.txt of
# the program folder, the folder it is started in) as plain text. The printer is the system's
# default printer, or the one named by PENSORA_PRINTER. The viewer shows what this prints on
# standard error and a non-zero exit status as a failed print.
copy=${1:-sb.txt}
if [ -n "${PENSORA_PRINTER:-}" ]; then
    exec lp -d "$PENSORA_PRINTER" -- "$copy"
fi
exec lp -- "$copy"
