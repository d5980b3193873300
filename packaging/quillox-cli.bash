# bash completion for quillox-cli                          -*- shell-script -*-
# Options, their fixed values, KEY= names of QUILLOX.INI after --set, and
# file names elsewhere (directories, and files of any name: the input
# extensions are settings, so no extension is assumed).

_quillox_cli() {
  local cur prev
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=
  [ "$COMP_CWORD" -gt 0 ] && prev=${COMP_WORDS[COMP_CWORD-1]}
  COMPREPLY=()

  case $prev in
    --ini)
      compopt -o filenames 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      return
      ;;
    --encoding)
      mapfile -t COMPREPLY < <(compgen -W 'shift_jis utf-8' -- "$cur")
      return
      ;;
    --ambiguous-width)
      mapfile -t COMPREPLY < <(compgen -W '1 2' -- "$cur")
      return
      ;;
    --line-end)
      mapfile -t COMPREPLY < <(compgen -W 'crlf lf input' -- "$cur")
      return
      ;;
    --mail-safety)
      mapfile -t COMPREPLY < <(compgen -W '0 1 2' -- "$cur")
      return
      ;;
    --pri | --post)
      COMPREPLY=(-)
      return
      ;;
    --set)
      compopt -o nospace 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -S = -W 'PriFileInExt PriFileOutExt PostFileInExt
        PostFileOutExt ErrorFileOutExt Return1 ReturnRimA ReturnRimM Return2 TabExpandSpace
        IndentSpace Refer LineHeaderBoundary LineFooterBoundary CurrentOpenDir wavefile
        RunNormal RunXpos RunYpos EndToExit TagJump Encoding AmbiguousWidth LineEnd
        KeepUrls CleanBreaks Reflow MailSafety' -- "$cur")
      return
      ;;
    --name)
      return
      ;;
  esac

  if [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W '--ini --set --pri --post --name --encoding
      --ambiguous-width --line-end --keep-urls --clean-breaks --reflow --mail-safety
      --help --version' -- "$cur")
    return
  fi
  compopt -o filenames 2>/dev/null
  mapfile -t COMPREPLY < <(compgen -f -- "$cur")
}

complete -F _quillox_cli quillox-cli
