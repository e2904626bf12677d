#!/usr/bin/env bash
# Installs the build into a staging folder (DESTDIR) and uses the installed programs as a
# workstation would: the files land where the desktop and man look for them, and the installed
# pensora-cli makes and maps a demo in the user's folder, never beside its executables.
# Usage: install-test.sh BUILD_DIR INSTALL_PREFIX
set -euo pipefail
build=$1
prefix=$2
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR="$stage/root" cmake --install "$build" >/dev/null
root="$stage/root$prefix"
cli="$root/bin/pensora-cli"

for file in bin/pensora-cli share/man/man1/pensora-cli.1.gz libexec/pensora/daz.sh libexec/pensora/pensora-xls-reader; do
    [[ -e "$root/$file" ]] || fail "$file is not installed"
done
[[ -x "$root/libexec/pensora/daz.sh" ]] || fail "the print command is not executable"
if [[ -e "$build/src/gui/pensora" ]]; then
    for file in bin/pensora share/applications/pensora.desktop share/icons/hicolor/scalable/apps/pensora.svg; do
        [[ -e "$root/$file" ]] || fail "$file is not installed"
    done
    if command -v desktop-file-validate >/dev/null; then
        desktop-file-validate "$root/share/applications/pensora.desktop" || fail "the desktop entry is not valid"
    fi
fi
for page in "$root"/share/man/man1/*.1.gz; do
    warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null || true)
    [[ -z "$warnings" ]] || fail "the manual page $page has warnings: $warnings"
done

"$cli" --help >/dev/null || fail "pensora-cli --help"

# A user without PENSORA_HOME: the program folder is ~/.local/share/pensora.
export HOME="$stage/home" PENSORA_SA_PASSWORD=demo
unset PENSORA_HOME
mkdir -p "$HOME"
before=$(ls -A "$root/bin")
"$cli" demo-data --offices 3 --accounts 200 >/dev/null
"$cli" server-details --server EMBEDDED --save --yes >/dev/null
"$cli" import-codes --yes >/dev/null
"$cli" match-ho --yes >/dev/null
"$cli" match-so --all --yes >/dev/null
folder="$HOME/.local/share/pensora"
for file in embedded-server.db Pcode.db NregFundaraCodes.csv; do
    [[ -e "$folder/$file" ]] || fail "$file is not in $folder"
done
[[ "$(ls -A "$root/bin")" == "$before" ]] || fail "the installed program wrote beside its executables"
unmatched=$("$cli" sql --csv "select count(*) as n from post.dbo.pos where allow = 0" | tail -n 1 | tr -d "\r")
[[ "$unmatched" == "0" ]] || fail "offices left unmatched: $unmatched"
echo "installed programs work from $prefix"
