#!/bin/sh
# Starts the player's own installation of the client, as the desktop entry does.
#
# The package keeps a read-only copy of a fresh installation folder; the updater replaces files in
# an installation and the settings live there, so every player runs a copy of their own:
# "$XDG_DATA_HOME/morvick/installation" (XDG_DATA_HOME unset, empty or relative: ~/.local/share).
# When that folder is absent it is seeded from the package's copy: copied (modes and times kept,
# no file linked to the package's), first into a new sibling folder that is renamed into place
# once complete, so an interrupted seed never leaves a folder that counts as an installation.
# A folder that is present is never touched: the updater moves an installation on. Then the
# updater Haldor starts in that folder, as an installation's shortcut starts it.
#
# The package's copy is "../lib/morvick" beside this script's own folder (links to the script
# resolved). It may hold only folders, regular files and links to a file of the same folder named
# without "/" (a library's version name); anything else fails the seed before anything is copied.
set -eu

say() { printf 'morvick: %s\n' "$*" >&2; }
fail() {
    say "$*"
    exit 1
}

self=$(readlink -f -- "$0") || fail "cannot find this launcher's own file ($0)"
package=$(readlink -f -- "${self%/*}/../lib/morvick") ||
    fail "no installation in the package: ${self%/*}/../lib/morvick is missing"
[ -x "$package/Haldor" ] || fail "no installation in the package: $package/Haldor is missing"

data=${XDG_DATA_HOME:-}
case $data in
/*) ;;
*)
    [ -n "${HOME:-}" ] || fail "neither XDG_DATA_HOME (absolute) nor HOME is set"
    case $HOME in /*) ;; *) fail "HOME is not an absolute path: $HOME" ;; esac
    data=$HOME/.local/share
    ;;
esac
base=$data/morvick
target=$base/installation

# Checks that every entry of the package's copy can be copied without reaching out of it.
check_package() {
    odd=$(find "$package/." \( -type l \( -lname '*/*' -o -lname . -o -lname .. \) -o \
        ! -type d ! -type f ! -type l \) -print | head -n 1)
    [ -z "$odd" ] || fail "cannot seed from the package: $odd is neither a folder, a file nor a link beside its target"
}

seed() {
    check_package
    # What a seed killed before its rename left behind.
    for old in "$base"/.installation.seed.*; do
        [ -e "$old" ] || [ -L "$old" ] || continue
        rm -rf -- "$old"
    done
    tmp=$(mktemp -d "$base/.installation.seed.XXXXXX") ||
        fail "cannot make a folder in $base"
    # -P: links are copied as links, never followed; modes and times are kept.
    cp -RP --preserve=mode,timestamps -- "$package/." "$tmp/" ||
        fail "cannot copy $package into $tmp"
    chmod u+w -- "$tmp" || fail "cannot make $tmp writable"
    sync -f -- "$tmp" 2>/dev/null || true
    mv -T -- "$tmp" "$target" || fail "cannot rename $tmp to $target"
    say "seeded $target from $package"
}

mkdir -p -- "$base" || fail "cannot make $base"
# One launcher at a time decides and seeds: the lock keeps a second one from taking a half-made
# folder for an old seed's leftover.
exec 9>>"$base/.seed.lock" || fail "cannot open the lock file $base/.seed.lock"
flock 9 || fail "cannot lock $base/.seed.lock"
if [ ! -e "$target" ] && [ ! -L "$target" ]; then
    seed
fi
flock -u 9
exec 9>&-

cd -- "$target" || fail "cannot enter the installation $target"
exec ./Haldor
