# SPDX-License-Identifier: GPL-3.0-or-later
# bash completion for ekranix

# Folders, and the files the program reads and writes (PNG, JPEG, BMP).
_ekranix_pictures()
{
    local f
    compopt -o filenames 2>/dev/null
    COMPREPLY=()
    while IFS= read -r f; do
        # compgen keeps the "~/" the user typed: the test needs the folder it names.
        local path=$f
        [[ $f == "~/"* ]] && path=$HOME/${f:2}
        if [ -d "$path" ]; then
            COMPREPLY+=("$f")
        else
            case ${f,,} in *.png|*.jpg|*.jpeg|*.bmp) COMPREPLY+=("$f") ;; esac
        fi
    done < <(compgen -f -- "$1")
}

_ekranix()
{
    local cur prev words cword split=false
    if declare -F _init_completion >/dev/null; then
        # bash-completion, which loads this file: "--screen=NOM" is split
        # into the option and its value, and "~" and quotes are understood.
        _init_completion -s || return
    else
        cur=${COMP_WORDS[COMP_CWORD]} prev= cword=$COMP_CWORD
        [ "$COMP_CWORD" -gt 0 ] && prev=${COMP_WORDS[COMP_CWORD-1]}
    fi
    COMPREPLY=()

    case $prev in
    -o|--output)
        _ekranix_pictures "$cur"
        return
        ;;
    --folder)
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -d -- "$cur")
        return
        ;;
    --screen)
        # The numbers and names the program lists for this display.
        mapfile -t COMPREPLY < <(compgen -W "$(ekranix --list-screens 2>/dev/null | awk '{ print $1; print $2 }')" -- "$cur")
        return
        ;;
    -d|--delay)
        mapfile -t COMPREPLY < <(compgen -W "$(seq 0 20)" -- "$cur")
        return
        ;;
    --png-level)
        mapfile -t COMPREPLY < <(compgen -W "$(seq 0 12)" -- "$cur")
        return
        ;;
    -r|--region|-w|--width|-q|--quality|--name|--hide|--pixelate|--lang)
        return # a value of the user's own
        ;;
    esac
    # "--option=" with an option that takes no value: nothing to offer.
    $split && return

    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W '--fullscreen --activewindow --region --select --screen --all-screens
            --list-screens --delay --pointer --width --output --png8 --png-level --quality --folder --name
            --clipboard --edit --no-notify --hide --pixelate --text --lang --help --version' -- "$cur")
        return
    fi
    # A picture to open, alone.
    [ "$cword" -eq 1 ] && _ekranix_pictures "$cur"
}
complete -F _ekranix ekranix
