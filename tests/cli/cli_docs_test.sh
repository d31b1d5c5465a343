#!/bin/sh
# The man page and the shell completions made by larkspire-cli-docs, held
# against the program's own --help: groff reads the page without a warning,
# and every command and option --help names is in the page and is offered
# by the completions (bash really completing, zsh when installed).
#
#   cli_docs_test.sh CLI MAN_PAGE BASH_COMPLETION ZSH_COMPLETION
set -eu
cli=$1 man_page=$2 bash_completion=$3 zsh_completion=$4
status=0
fail() { echo "FAIL: $*"; status=1; }

commands=$("$cli" --help | sed -n 's/^  larkspire-cli \([a-z]*\) .*/\1/p')
[ -n "$commands" ] || { echo "no commands in larkspire-cli --help"; exit 1; }
options_of() { "$cli" "$1" --help | sed -n 's/^  \(--[a-z-]*\).*/\1/p'; }

# The page: no groff warnings, renders through man, names everything.
warnings=$(groff -man -Tutf8 -ww -z "$man_page" 2>&1)
[ -z "$warnings" ] || fail "groff warns about $man_page: $warnings"
text=$(MANWIDTH=80 man -l "$man_page" 2>&1 | col -b | sed 's/\xe2\x88\x92/-/g; s/\xe2\x80\x90/-/g')
for section in NAME SYNOPSIS DESCRIPTION COMMANDS OPTIONS "EXIT STATUS"; do
  printf '%s\n' "$text" | grep -q "^$section\$" || fail "man page: no section $section"
done
for status_code in 0 1 2 3; do
  printf '%s\n' "$text" | grep -Eq "^ +$status_code( |\$)" || fail "man page: exit status $status_code missing"
done
for command in $commands; do
  printf '%s\n' "$text" | grep -q "larkspire-cli $command " || fail "man page: no synopsis of $command"
  for option in $(options_of "$command"); do
    printf '%s\n' "$text" | grep -q -- "^ *$option\( \|\$\)" || fail "man page: $command $option missing"
  done
done

# bash: complete in a folder holding a folder and a file.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/srcdir"
: >"$work/srcfile.csv"
complete_words() {
  (cd "$work" && bash --norc --noprofile -c '
    . "$1"; shift
    complete -p larkspire-cli >/dev/null || exit 1
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
    _larkspire_cli larkspire-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}" 2>/dev/null
    printf "%s\n" "${COMPREPLY[@]}" | sort' sh "$bash_completion" larkspire-cli "$@")
}
expect() {
  want=$1; shift
  got=$(complete_words "$@" | tr '\n' ' ' | sed 's/ $//')
  [ "$got" = "$want" ] || fail "bash: larkspire-cli $* -> '$got', want '$want'"
}
expect "$(printf '%s\n' $commands --help --version | sort | tr '\n' ' ' | sed 's/ $//')" ""
expect "convert" co
expect "--no-subfolders" check --no-sub
expect "srcfile.csv" check --csv srcf
expect "srcdir" check --dest src
expect "srcdir" convert srcdir src
expect "" check --jobs ""
expect "" check --skip
expect "--skip-uncommented" convert srcdir out --skip
expect "--keep-japanese --keep-japanese-line-start" convert --quiet --keep-jap
for command in $commands; do
  want=$(options_of "$command" | sort | tr '\n' ' ' | sed 's/ $//')
  expect "$want" "$command" --
done

# zsh: every option, and the file loads.
for command in $commands; do
  for option in $(options_of "$command"); do
    grep -q -- "'$option[=[]" "$zsh_completion" || fail "zsh: $command $option missing"
  done
done
if command -v zsh >/dev/null 2>&1; then
  zsh -n "$zsh_completion" || fail "zsh cannot parse $zsh_completion"
else
  echo "zsh not installed: only the option names of $zsh_completion checked"
fi
exit $status
