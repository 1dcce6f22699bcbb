#!/usr/bin/env bash
# The Debian packages as `make package` makes them: each holds what it should and nothing of the
# other, their dependencies come from the programs' libraries, the unit names the installed
# program, and lintian finds no error (its warnings are printed).
#   package-test.sh BUILD_DIR
set -euo pipefail
build="$1"
work="$(mktemp -d /tmp/quorb-package-XXXXXX)"
trap 'rm -rf "$work"' EXIT
fail() { echo "package-test: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
app="$(ls "$work"/out/quorb_*.deb)"
server="$(ls "$work"/out/quorb-server_*.deb)"
dpkg-deb --contents "$app" | awk '{print $6 ($7 ? " " $7 " " $8 : "")}' | sed 's|^\./|/|' \
  >"$work/app.txt"
dpkg-deb --contents "$server" | awk '{print $6 ($7 ? " " $7 " " $8 : "")}' | sed 's|^\./|/|' \
  >"$work/server.txt"

has() {  # has LIST LINE...
  local list="$1"; shift
  for line in "$@"; do grep -qxF -- "$line" "$work/$list.txt" || fail "$list lacks $line"; done
}
hasnot() {  # hasnot LIST PATTERN
  ! grep -qE -- "$2" "$work/$1.txt" || fail "$1 holds $(grep -E -- "$2" "$work/$1.txt" | head -1)"
}

has app /usr/bin/quorb /usr/bin/quorb-db /usr/share/applications/quorb.desktop \
  /usr/share/icons/hicolor/48x48/apps/quorb.png /usr/share/icons/hicolor/128x128/apps/quorb.png \
  /usr/share/icons/hicolor/256x256/apps/quorb.png /usr/share/man/man1/quorb.1.gz \
  /usr/share/man/man1/quorb-db.1.gz /usr/share/doc/quorb/copyright \
  /usr/share/doc/quorb/changelog.Debian.gz /usr/share/quorb/manifest.txt \
  "/usr/share/quorb/fonts/avenir-bold.ttf -> ../../fonts/truetype/lato/Lato-Bold.ttf"
# Every asset the manifest lists, and no other file under the asset folder.
sed 's|^|/usr/share/quorb/|' "$build/assets/manifest.txt" | sort >"$work/manifest.txt"
grep -E '^/usr/share/quorb/.*[^/]( ->.*)?$' "$work/app.txt" | sed 's/ -> .*//' |
  grep -vxF /usr/share/quorb/manifest.txt | sort >"$work/assets.txt"
diff "$work/manifest.txt" "$work/assets.txt" >&2 || fail "the assets differ from the manifest"
hasnot app 'quorb-server|libquorb|/include/|test_|\.a$'

has server /usr/bin/quorb-server /usr/lib/systemd/system/quorb-server.service \
  /usr/share/man/man1/quorb-server.1.gz /usr/share/doc/quorb-server/copyright \
  /usr/share/doc/quorb-server/DEPLOY.md /usr/share/doc/quorb-server/examples/server.toml
hasnot server '/usr/bin/quorb$|/usr/share/quorb/'

unit="$(dpkg-deb --fsys-tarfile "$server" | tar -xO ./usr/lib/systemd/system/quorb-server.service)"
grep -qx 'ExecStart=/usr/bin/quorb-server --settings /etc/quorb/server.toml' <<<"$unit" ||
  fail "the unit does not start /usr/bin/quorb-server"
! grep -q /usr/local <<<"$unit" || fail "the unit still names /usr/local"
dpkg-deb --ctrl-tarfile "$server" | tar -t | grep -qx ./postinst || fail "no postinst"

dpkg-deb --fsys-tarfile "$app" | tar -xO ./usr/share/applications/quorb.desktop >"$work/quorb.desktop"
desktop-file-validate "$work/quorb.desktop" || fail "the desktop entry does not validate"

depends() { dpkg-deb --field "$1" Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//'; }
for lib in libsdl2-2.0-0 libsdl2-ttf-2.0-0 libcurl4 libsqlite3-0 fonts-lato; do
  depends "$app" | grep -qx "$lib" || fail "quorb does not depend on $lib"
done
for lib in libpq5 libmicrohttpd12 adduser; do
  depends "$server" | grep -qx "$lib" || fail "quorb-server does not depend on $lib"
done

command -v lintian >/dev/null || fail "lintian is not installed (scripts/install-deps installs it)"
# Errors fail the test; warnings and notes are shown.
status=0
lintian --fail-on error --tag-display-limit 0 "$app" "$server" >"$work/lintian.txt" 2>&1 ||
  status=$?
grep -v 'running with root privileges' "$work/lintian.txt" || true
[[ $status -eq 0 ]] || fail "lintian found errors"
ls -l "$app" "$server" | awk '{print "package-test: " $9 ": " $5 " bytes"}'
