#!/usr/bin/env bash
# The compiler launcher of the build: ccache, set so that a clone in any
# folder is served what a clone in another folder compiled.
#   ccache-compile.sh <checkout> <ccache> <compiler> <arguments>...
# ccache's base_dir makes the command line's paths relative; what it cannot
# see is left here:
# - CMake's batched sources include their files by absolute path: they are
#   rewritten to include them relative to the batch (same files, same order);
# - CMake passes the precompiled header's wrapper by absolute path after
#   -Xclang, where ccache leaves it: it is passed relative to the build;
# - Qt's test library defines its target's folders (QT_TESTCASE_SOURCEDIR,
#   QT_TESTCASE_BUILDDIR) for QTEST_MAIN and QFINDTESTDATA, which no test
#   here uses (GoogleTest runs them): the two definitions are left out;
# - a precompiled header names every header it read by absolute path, so it
#   differs in every clone and its users would never be served. It is made
#   outside the cache (one served from another clone would name that clone's
#   headers), and a digest of what it was made from, with the checkout's
#   folder left out, is written beside it (<header>.pch.sum): ccache keys its
#   users on that digest (pch_external_checksum). A header made without one
#   is hashed whole: a miss, never a wrong hit.
# ccache reads the files a compilation used from the compiler's list of them
# (depend mode): its preprocessor cannot take clang's precompiled header in
# the order it passes it.
set -euo pipefail
root=${1%/}
ccache=$2
shift 2
export CCACHE_DEPEND=1
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_PCH_EXTSUM=true

args=()
for arg in "$@"; do
    case $arg in
        -DQT_TESTCASE_SOURCEDIR=* | -DQT_TESTCASE_BUILDDIR=*) ;;
        *) args+=("$arg") ;;
    esac
done
source=""
output=""
depfile=""
making_pch=0
for ((i = 0; i < ${#args[@]}; i++)); do
    case ${args[i]} in
        -c) source=${args[i + 1]:-} ;;
        -o) output=${args[i + 1]:-} ;;
        -MF) depfile=${args[i + 1]:-} ;;
        -emit-pch) making_pch=1 ;;
        -include)
            # -Xclang -include -Xclang <wrapper>: relative to the build.
            if ((i + 2 < ${#args[@]})) && [[ ${args[i + 1]} == -Xclang && ${args[i + 2]} == "$PWD"/* ]]; then
                args[i + 2]=${args[i + 2]#"$PWD"/}
            fi
            ;;
    esac
done

# A batch of CMake's unity build: its includes relative to the batch.
if [[ $source == */Unity/unity_* ]] && grep -q "^#include \"$root/" "$source"; then
    batch_dir=$(cd "$(dirname "$source")" && pwd -P)
    up=$(realpath --relative-to="$batch_dir" "$root")
    sed -i "s|^#include \"$root/|#include \"$up/|" "$source"
fi

if ((making_pch)); then
    rm -f "$output.sum"
    "${args[@]}"
    {
        printf '%s\n' "${args[@]}" | sed "s|$root|<checkout>|g"
        "${args[0]}" --version
        if [[ -n $depfile && -f $depfile ]]; then
            # Every file the header read, by its name in the checkout and its
            # content.
            sed -e 's/^[^:]*://' -e 's/\\$//' "$depfile" | tr -s ' \t' '\n\n' | sed '/^$/d' |
                while IFS= read -r file; do
                    printf '%s\n' "${file/#$root/<checkout>}"
                    cat "$file"
                done
        else
            cat "$output"
        fi
    } | sha256sum >"$output.sum.new"
    mv "$output.sum.new" "$output.sum"
    exit 0
fi

exec "$ccache" "${args[@]}"
