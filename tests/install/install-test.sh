#!/usr/bin/env bash
# The program as installed: `cmake --install` into a temporary prefix, then the installed quorb
# runs the headless tour from another folder with the build tree's assets and pictures out of
# sight (an empty folder mounted over them, in a mount namespace of this test's own, so that the
# tests running beside it still see them), and fails with status 2 and one line once its assets
# are gone.
#   install-test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build="$1"
source="$2"
work="$(mktemp -d /tmp/quorb-install-XXXXXX)"
trap 'rm -rf "$work"' EXIT
fail() { echo "install-test: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$work/prefix" --component app >"$work/install.log" ||
  { cat "$work/install.log" >&2; fail "cmake --install failed"; }
for f in bin/quorb bin/quorb-db share/quorb/manifest.txt share/applications/quorb.desktop \
         share/icons/hicolor/256x256/apps/quorb.png; do
  [[ -e "$work/prefix/$f" ]] || fail "$f was not installed"
done

mkdir -p "$work/elsewhere" "$work/empty" "$work/home"
# Nothing of the user's or the system's: a fresh home, no installed copy of the assets, and no
# folder given.
fresh=(env -u QUORB_ASSET_DIR HOME="$work/home" XDG_DATA_HOME="$work/home/data"
  XDG_CONFIG_HOME="$work/home/config" XDG_DATA_DIRS="$work/empty")

# Runs a command with the build tree's assets and the sources' pictures out of its sight.
unshare=(unshare --mount)
[[ $(id -u) -eq 0 ]] || unshare+=(--map-root-user)
hidden() {
  "${unshare[@]}" sh -c '
    mount --bind "$1" "$2/assets" && mount --bind "$1" "$3/res" && shift 3 && exec "$@"' \
    hide "$work/empty" "$build" "$source" "$@"
}
if ! hidden true 2>/dev/null; then
  echo "install-test: no mount namespace here to hide the build tree's assets in" >&2
  exit 77
fi
hidden test ! -e "$build/assets/manifest.txt" || fail "the build tree's assets are still in sight"

cd "$work/elsewhere"
hidden "${fresh[@]}" "$work/prefix/bin/quorb" --headless --tour >"$work/tour.out" \
  2>"$work/tour.err" || { cat "$work/tour.err" >&2; fail "the installed quorb --tour failed"; }


# The assets gone: one line that says where it looked, and status 2.
mv "$work/prefix/share/quorb" "$work/prefix/share/quorb-away"
status=0
"${fresh[@]}" "$work/prefix/bin/quorb" --headless --tour >"$work/gone.out" 2>"$work/gone.err" ||
  status=$?
[[ $status -eq 2 ]] || { cat "$work/gone.err" >&2; fail "without assets: status $status, not 2"; }
[[ $(wc -l <"$work/gone.err") -eq 1 ]] || { cat "$work/gone.err" >&2; fail "not one line"; }
expected="quorb: no assets found (looked in $work/prefix/bin/assets, $work/prefix/share/quorb,"
[[ "$(cat "$work/gone.err")" == "$expected"* ]] || fail "said: $(cat "$work/gone.err")"
echo "install-test: the installed quorb ran the tour; without its assets it said so and gave 2"
