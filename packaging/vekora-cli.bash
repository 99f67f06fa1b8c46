# bash completion for vekora-cli: its commands, its options, landmark files
# (.vek, .qmx in any letter case) where a command takes them, the image types
# of --image-type. Keep it in step with cli/cliargs.cpp and vekora-cli.1.

# The files under the word being completed whose extension, in lower case,
# is one of the arguments; folders too, to go down into.
_vekora_cli_files()
{
    local cur=$1 f ext e
    shift
    local IFS=$'\n'
    local -a found=()
    for f in $(compgen -f -- "$cur"); do
        if [[ -d $f ]]; then
            found+=("$f")
            continue
        fi
        [[ $f == *.* ]] || continue
        ext=${f##*.}
        ext=${ext,,}
        for e in "$@"; do
            if [[ $ext == "$e" ]]; then
                found+=("$f")
                break
            fi
        done
    done
    COMPREPLY=("${found[@]}")
    compopt -o filenames 2>/dev/null
    return 0
}

_vekora_cli()
{
    local cur=${COMP_WORDS[COMP_CWORD]} prev=
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    COMPREPLY=()
    local commands='info consensus target targets check pca merge'
    local options='-o --out --decimal --dx --dy --size --image-type --no-images --threads --memory
        --settings -q --quiet --plots --plot-size --points --vectors --sd --coverage --covered-average
        --shard --pcs --pc-range --frames --groups -h --help --version --'
    # The types the image writer knows; wbmp and webp through Qt's plug-ins.
    local types='png jpg jpeg jpe tif tiff fax g3n g3f gif pcx bmp dib rle tga targa vda icb vst pix pxm
        ppm pgm pbm wbmp jp2 j2k jpc j2c webp'
    local valued='-o|--out|--decimal|--dx|--dy|--size|--image-type|--threads|--memory|--settings|--plot-size|--shard|--pcs|--pc-range|--frames|--groups'

    # The command and how many operands it has so far, options and their
    # values left out.
    local i word command= operands=0 ended=0
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if ((!ended)); then
            if [[ $word == -- ]]; then
                ended=1
                continue
            fi
            if [[ $word == @($valued) ]]; then
                ((i++))
                continue
            fi
            [[ $word == -?* ]] && continue
        fi
        if [[ -z $command ]]; then
            command=$word
        else
            ((operands++))
        fi
    done

    if ((!ended)); then
        case $prev in
        -o | --out)
            COMPREPLY=($(compgen -d -- "$cur"))
            compopt -o filenames 2>/dev/null
            return 0
            ;;
        --image-type)
            COMPREPLY=($(compgen -W "$types" -- "$cur"))
            return 0
            ;;
        --decimal)
            COMPREPLY=($(compgen -W '. ,' -- "$cur"))
            return 0
            ;;
        --settings)
            _vekora_cli_files "$cur" ini
            return 0
            ;;
        --groups)
            _vekora_cli_files "$cur" csv
            return 0
            ;;
        --dx | --dy | --size | --threads | --memory | --plot-size | --shard | --pcs | --pc-range | --frames)
            return 0
            ;;
        esac
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "$options" -- "$cur"))
            return 0
        fi
    fi

    if [[ -z $command ]]; then
        COMPREPLY=($(compgen -W "$commands" -- "$cur"))
        return 0
    fi
    case $command in
    info | consensus | check | pca)
        ((operands < 1)) && _vekora_cli_files "$cur" vek qmx
        ;;
    target | targets)
        ((operands < 2)) && _vekora_cli_files "$cur" vek qmx
        ;;
    merge)
        _vekora_cli_files "$cur" vkp
        ;;
    esac
    return 0
}

complete -F _vekora_cli vekora-cli
