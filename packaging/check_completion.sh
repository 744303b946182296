#!/usr/bin/env bash
# Checks that the bash completion offers exactly the options that each corvane-cli command
# accepts: every "--option" its --help names is completed, and nothing else.
# Usage: check_completion.sh CORVANE_CLI COMPLETION_FILE
set -euo pipefail
cli=$1
completion=$2
# shellcheck disable=SC1091
source /usr/share/bash-completion/bash_completion
# shellcheck disable=SC1090
source "$completion"

status=0
for command in list copy check; do
  expected=$( (echo --help; "$cli" "$command" --help | grep -oE -- '--[a-z][a-z-]*') | sort -u)
  COMP_WORDS=(corvane-cli "$command" --)
  COMP_CWORD=2
  COMP_LINE="corvane-cli $command --"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  _corvane_cli corvane-cli -- "$command"
  offered=$(printf '%s\n' "${COMPREPLY[@]}" | sort -u)
  if [ "$expected" != "$offered" ]; then
    echo "completion of 'corvane-cli $command --' differs from its --help:" >&2
    diff <(echo "$expected") <(echo "$offered") >&2 || true
    status=1
  fi
done

COMP_WORDS=(corvane-cli "")
COMP_CWORD=1
COMP_LINE="corvane-cli "
COMP_POINT=${#COMP_LINE}
COMPREPLY=()
_corvane_cli corvane-cli "" corvane-cli
commands=$(printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ')
if [ "$commands" != "--help --version check copy list " ]; then
  echo "completion of 'corvane-cli ' offers: $commands" >&2
  status=1
fi
exit $status
