#!/usr/bin/env bash
# The tool's bash completion as bash runs it: commands, each command's options, the ports and the
# settings files and tables where a file is wanted.
# Usage: test_bash_completion.sh COMPLETION_FILE
set -uo pipefail
completion="${1:?completion file}"
if [ ! -f /usr/share/bash-completion/bash_completion ]; then
    echo "bash-completion is not installed (scripts/setup installs it)"
    exit 1
fi
# shellcheck source=/dev/null
source /usr/share/bash-completion/bash_completion
# shellcheck source=/dev/null
source "$completion"
[ "$(complete -p zumir)" = "complete -F _zumir zumir" ] || { echo "FAIL: not registered"; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
touch a.zmr b.csv notes.txt
mkdir folder

failures=0
# expect "WORDS..." "EXPECTED": the completions of the last word, sorted, space-separated.
expect() {
    local line="$1" expected="$2"
    read -r -a COMP_WORDS <<<"$line"
    [[ $line == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="$line"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _zumir zumir "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    local got
    got="$(printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//')"
    if [ "$got" != "$expected" ]; then
        echo "FAIL: '$line' gives '$got', not '$expected'"
        failures=$((failures + 1))
    fi
}

expect "zumir " "--help --version convert diff help history ports read report show write"
expect "zumir s" "show"
expect "zumir help d" "diff"
expect "zumir read COM2" "COM2 COM20 COM21 COM22 COM23 COM24 COM25 COM26 COM27 COM28 COM29"
expect "zumir read COM1 --" "--archive --dir --help --json --output --site"
expect "zumir write --" "--archive --base --force --help --no-backup --second --site"
expect "zumir show a.zmr --" "--base --csv --help --json"
expect "zumir write COM3 " "a.zmr b.csv folder"
expect "zumir write COM3 a.zmr --base " "a.zmr folder"
expect "zumir convert a.zmr " "a.zmr b.csv folder"
expect "zumir read COM1 -d " "folder"
expect "zumir read COM1 -o " "- a.zmr folder"
expect "zumir help " "convert diff help history ports read report show write"
expect "zumir diff COM1" "COM1 COM10 COM11 COM12 COM13 COM14 COM15 COM16 COM17 COM18 COM19"

# The sites: the folders of the archive, "backups" unless --archive names another.
mkdir -p "backups/Склад 1" "backups/Сбербанк" "shared/Аптека"
expect "zumir h" "help history"
expect "zumir history --" "--archive --help --json --site"
expect "zumir history --site С" "Сбербанк Склад 1"
expect "zumir history --site Ск" "Склад 1"
expect "zumir read COM1 --archive shared --site " "Аптека"
expect "zumir read COM1 --archive " "backups folder shared"
expect "zumir report " "a.zmr backups folder shared"
expect "zumir report a.zmr -" "--help --output -o"

((failures == 0)) && echo "completion checks passed"
exit $((failures > 0))
