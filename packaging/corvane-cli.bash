# bash completion for corvane-cli: its commands, each command's options, and the values the
# options accept (modes, layouts, picture rules, files and folders). The option lists follow
# `corvane-cli list --help`, `corvane-cli copy --help` and `corvane-cli check --help`; a test
# compares them.

_corvane_cli() {
  local cur prev words cword
  _init_completion -n = || return

  local list_options="--mode --out --append --xlsx --home --item-host --mall-host --log --help"
  local copy_options="--list --out --home --layout --desc-pictures --picture-failure
    --price-percent --price-decimals --price-rule --words --shorten-titles --stock --replace
    --gateway --proxy --credentials
    --item-host --mall-host --install-id --credential-key --picture-concurrency
    --host-connections --remaining --log --resume --help"
  local check_options="--package --report --out --replace --only-changed --home
    --price-percent --price-decimals --price-rule --stock --replace-text --words
    --shorten-titles --gateway --proxy --credentials --item-host --mall-host --install-id
    --credential-key --log --help"

  local command="" i
  for ((i = 1; i < cword; i++)); do
    case ${words[i]} in
      list | copy | check) command=${words[i]}; break ;;
    esac
  done
  if [[ -z $command ]]; then
    COMPREPLY=($(compgen -W "list copy check --help --version" -- "$cur"))
    return
  fi

  # An option given as --name=value completes its value after the "=".
  if [[ $cur == --*=* ]]; then
    prev=${cur%%=*}
    cur=${cur#*=}
  fi
  case $prev in
    --mode) COMPREPLY=($(compgen -W "item category shop" -- "$cur")); return ;;
    --layout) COMPREPLY=($(compgen -W "4 5" -- "$cur")); return ;;
    --desc-pictures) COMPREPLY=($(compgen -W "none all taobao" -- "$cur")); return ;;
    --picture-failure) COMPREPLY=($(compgen -W "keep delete retry" -- "$cur")); return ;;
    --home) _filedir -d; return ;;
    --out | --list | --xlsx | --log | --remaining | --words | --package | --report) _filedir; return ;;
    # copy's --replace takes FROM and TO; check's is a flag.
    --replace) [[ $command == check ]] || return ;;
    --price-percent | --price-decimals | --price-rule | --stock | --replace-text | --gateway | \
      --proxy | \
      --credentials | --item-host | --mall-host | --install-id | --credential-key | \
      --picture-concurrency | --host-connections)
      return ;;
  esac

  if [[ $cur == -* ]]; then
    local options=$list_options
    [[ $command == copy ]] && options=$copy_options
    [[ $command == check ]] && options=$check_options
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
  elif [[ $command == copy || $command == check ]]; then
    _filedir
  fi
} && complete -F _corvane_cli corvane-cli
