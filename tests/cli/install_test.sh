#!/bin/sh
# cmake --install into a fresh prefix: exactly the given files land there,
# and the installed larkspire-cli, man page and bash completion work.
#
#   install_test.sh BUILD_DIR RELATIVE_PATH...
set -eu
build=$1; shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/log" 2>&1 || { cat "$work/log"; exit 1; }
status=0
fail() { echo "FAIL: $*"; status=1; }

printf '%s\n' "$@" | sort >"$work/want"
(cd "$prefix" && find . ! -type d | sed 's|^\./||' | sort) >"$work/got"
diff "$work/want" "$work/got" || fail "installed files differ (< wanted, > installed)"

cli="$prefix/bin/larkspire-cli"
{ [ -x "$cli" ] && "$cli" --version | grep -q '^larkspire-cli '; } || fail "installed larkspire-cli does not run"
page="$prefix/share/man/man1/larkspire-cli.1"
MANWIDTH=80 man -l "$page" 2>/dev/null | grep -q 'EXIT STATUS' || fail "man -l cannot show $page"
bash --norc --noprofile -c '. "$1" && complete -p larkspire-cli' sh \
  "$prefix/share/bash-completion/completions/larkspire-cli" >/dev/null || fail "bash completion does not load"
exit $status
