# bash completion for unblurbed: its options, and folders as its arguments (after "--", every word is one).
# Installed as share/bash-completion/completions/unblurbed, where bash-completion loads it on first use.

_unblurbed_folders()
{
    if declare -F _filedir >/dev/null; then
        _filedir -d
    else
        # Without bash-completion: plain folder names, marked as file names so that bash quotes them.
        compopt -o filenames 2>/dev/null
        local IFS=$'\n'
        COMPREPLY=($(compgen -d -- "$1"))
    fi
}

_unblurbed()
{
    local cur=${COMP_WORDS[COMP_CWORD]} i
    COMPREPLY=()
    for ((i = 1; i < COMP_CWORD; i++)); do
        if [[ ${COMP_WORDS[i]} == -- ]]; then
            _unblurbed_folders "$cur"
            return
        fi
    done
    case $cur in
    -*)
        COMPREPLY=($(compgen -W '--help --version --list --patch --unpatch --json --quiet --' -- "$cur"))
        ;;
    *)
        _unblurbed_folders "$cur"
        ;;
    esac
}

complete -F _unblurbed unblurbed
