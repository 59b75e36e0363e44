#!/usr/bin/env bash
# Installs Dravelo's Windows installer silently into a fresh Wine prefix, checks the installed
# files, registry entries and shortcut, runs dravelo-export.exe --version from the installed
# folder, uninstalls silently and checks that nothing is left.
#   installer_test.sh SETUP.EXE [WINE_RUN [PREFIX]]
# WINE_RUN is scripts/windows/wine-run (plain wine when absent); PREFIX a folder that does not
# exist yet (default: a temporary one, removed afterwards). Exits 77 when Wine or the installer
# is missing.
set -uo pipefail

setup=${1:-}
runner=${2:-}
prefix=${3:-}

[ -n "$setup" ] && [ -f "$setup" ] || { echo "SKIP: the installer ${setup:-(none given)} is missing"; exit 77; }
if [ -n "$runner" ]; then
  [ -x "$runner" ] || { echo "SKIP: the Wine runner $runner is missing"; exit 77; }
else
  command -v wine >/dev/null || { echo "SKIP: wine is missing (Debian packages wine wine64)"; exit 77; }
fi
wineserver=""
for c in /usr/lib/wine/wineserver64 /usr/lib/wine/wineserver "$(command -v wineserver || true)"; do
  [ -n "$c" ] && [ -x "$c" ] && { wineserver=$c; break; }
done
[ -n "$wineserver" ] || { echo "SKIP: wineserver is missing (Debian packages wine wine64)"; exit 77; }

own_prefix=0
if [ -z "$prefix" ]; then
  prefix=$(mktemp -d "${TMPDIR:-/tmp}/dravelo-installer-test.XXXXXX")
  own_prefix=1
elif [ -e "$prefix" ] && [ -n "$(ls -A "$prefix" 2>/dev/null)" ]; then
  echo "FAIL: the Wine prefix $prefix is not fresh"
  exit 1
fi
case "$prefix" in /*) ;; *) prefix=$PWD/$prefix ;; esac
setup=$(cd "$(dirname "$setup")" && pwd)/$(basename "$setup")
logs=$prefix.logs
mkdir -p "$prefix" "$logs"

export WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=-all
# No menu entries or file associations on the host from the shortcut the installer makes.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# The installed folder must hold every DLL itself.
unset WINEPATH DRAVELO_WINEPATH
# The runner's server lingers only briefly, so that waiting for it means the programs ended.
export DRAVELO_WINEPREFIX=$prefix DRAVELO_WINESERVER_SECONDS=2

cleanup() {
  "$wineserver" -k >/dev/null 2>&1 </dev/null || true
  if [ "$own_prefix" = 1 ]; then rm -rf "$prefix" "$prefix.lock" "$logs"; fi
}
trap cleanup EXIT

# Wine's services keep the standard handles of the first program: files, never pipes.
step=0
wine_run() {
  step=$((step + 1))
  local out=$logs/$step.out
  if [ -n "$runner" ]; then
    timeout 300 "$runner" "$@" >"$out" 2>&1 </dev/null
  else
    timeout 300 wine "$@" >"$out" 2>&1 </dev/null
  fi
}
# Waits until every program of the prefix has ended; the server then writes the registry files.
wait_prefix() { timeout 300 "$wineserver" -w >/dev/null 2>&1 </dev/null || true; }

fail() {
  echo "FAIL: $*"
  exit 1
}

# The registry file's text of one key (values and all), found case-insensitively.
reg_key() {
  local file=$1 key=$2
  key=${key//\\/\\\\}
  # Through the environment: awk -v would undo the doubled backslashes.
  WANT="[${key,,}]" awk '
    /^\[/ { head = tolower($0); sub(/\] [0-9]+$/, "]", head); inside = (head == ENVIRON["WANT"]); if (inside) found = 1; next }
    inside && NF { print }
    END { exit found ? 0 : 1 }' "$file"
}
has_key() { reg_key "$@" >/dev/null; }
# The value line "NAME"=..., or @=... for the default value.
reg_value() {
  local file=$1 key=$2 name=$3 pattern
  if [ "$name" = "@" ]; then pattern='^@='; else pattern="^\"${name//./\\.}\"="; fi
  reg_key "$file" "$key" | grep -i -- "$pattern"
}

system_reg=$prefix/system.reg
program_dir="$prefix/drive_c/Program Files/Dravelo"
shortcut="$prefix/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Dravelo.lnk"
classes='Software\Classes'
app_key="$classes\\Applications\\dravelo.exe"
progid_key="$classes\\Dravelo.Database"
uninstall_key='Software\Microsoft\Windows\CurrentVersion\Uninstall\Dravelo'

wine_run wineboot.exe --init || fail "wineboot --init failed in $prefix (log $logs/$step.out)"
wait_prefix
# Access is installed: .mdb has its default program, which the installer must leave alone.
# .accdb is unknown, so its key is one the uninstaller must remove again.
wine_run reg.exe add 'HKLM\Software\Classes\.mdb' /ve /d Access.MDBFile /f /reg:64 ||
  fail "could not prepare the .mdb key (log $logs/$step.out)"
wait_prefix

wine_run "$setup" /S || fail "$(basename "$setup") /S exited with $? (log $logs/$step.out)"
wait_prefix

for f in dravelo.exe dravelo-export.exe uninstall.exe qt.conf ukazka.mdb; do
  [ -f "$program_dir/$f" ] || fail "C:\\Program Files\\Dravelo\\$f was not installed"
done
[ -f "$shortcut" ] || fail "the Start-menu shortcut Dravelo.lnk was not made"

check_value() {
  reg_value "$system_reg" "$1" "$2" | grep -qi -- "$3" || fail "HKLM\\$1 lacks $2 = $3"
}
check_value "$app_key" FriendlyAppName '"Dravelo"'
check_value "$app_key\\shell\\open\\command" @ 'dravelo\.exe\\" \\"%1\\"'
check_value "$app_key\\SupportedTypes" .mdb '""'
check_value "$app_key\\SupportedTypes" .accdb '""'
check_value "$progid_key\\shell\\open\\command" @ 'dravelo\.exe\\" \\"%1\\"'
check_value "$classes\\.mdb\\OpenWithProgids" Dravelo.Database '""'
check_value "$classes\\.accdb\\OpenWithProgids" Dravelo.Database '""'
check_value "$classes\\.mdb" @ '"Access.MDBFile"'
reg_value "$system_reg" "$classes\\.accdb" @ >/dev/null && fail "the installer set the default program of .accdb"
for v in DisplayName DisplayVersion Publisher DisplayIcon UninstallString QuietUninstallString; do
  reg_value "$system_reg" "$uninstall_key" "$v" >/dev/null || fail "HKLM\\$uninstall_key lacks $v"
done
check_value "$uninstall_key" Publisher '"Dravelo"'
check_value "$uninstall_key" NoModify 'dword:00000001'
check_value "$uninstall_key" NoRepair 'dword:00000001'
reg_value "$system_reg" "$uninstall_key" EstimatedSize | grep -q 'dword:0*[1-9a-f]' ||
  fail "HKLM\\$uninstall_key lacks EstimatedSize"
grep -qi 'Wow6432Node\\\\.*Dravelo' "$system_reg" && fail "the installer wrote to the 32-bit registry view"

wine_run 'C:\Program Files\Dravelo\dravelo-export.exe' --version ||
  fail "dravelo-export.exe --version exited with $? from the installed folder: $(head -c 400 "$logs/$step.out")"
echo "installed: $(head -n1 "$logs/$step.out")"
wait_prefix

# The uninstaller copies itself to the temporary folder and returns at once; waiting for the
# prefix's server waits for that copy as well.
wine_run 'C:\Program Files\Dravelo\uninstall.exe' /S || fail "uninstall.exe /S exited with $?"
wait_prefix

left=()
if [ -e "$program_dir" ]; then
  left+=("C:\\Program Files\\Dravelo ($(cd "$program_dir" && find . -mindepth 1 | sed 's|^\./||' | tr '\n' ' '))")
fi
[ -e "$shortcut" ] && left+=("the Start-menu shortcut Dravelo.lnk")
for key in "$app_key" "$progid_key" "$classes\\.mdb\\OpenWithProgids" "$classes\\.accdb\\OpenWithProgids" \
           "$classes\\.accdb" "$uninstall_key"; do
  has_key "$system_reg" "$key" && left+=("the registry key HKLM\\$key")
done
reg_value "$system_reg" "$classes\\.mdb" @ | grep -q '"Access.MDBFile"' ||
  left+=("a changed default program of .mdb (it must stay Access.MDBFile)")
if grep -qi 'dravelo' "$system_reg"; then
  left+=("registry entries naming Dravelo: $(grep -i 'dravelo' "$system_reg" | head -n3 | tr '\n' ' ')")
fi
if [ ${#left[@]} -gt 0 ]; then
  for l in "${left[@]}"; do echo "FAIL: left after uninstalling: $l"; done
  exit 1
fi
echo "PASS: installed, ran dravelo-export.exe --version, uninstalled without a trace"
