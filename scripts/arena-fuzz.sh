# The fuzz targets' commands for ./arena (sourced by it): `fuzz`, and the short runs that
# `./arena test` makes through run_fuzz_smoke. Uses log, die, shown, install_packages,
# build_preset and ROOT from ./arena.
#
# Each target keeps its corpus in build/fuzz/corpus/TARGET (grown by every run, seeded from
# fuzz/seeds/TARGET and, for the settings, the shipped assets/settings.json) and writes what it
# finds to build/fuzz/findings/. A find ends the run with a non-zero status.

FUZZ_TARGETS=(settings options ui_text)
FUZZ_SMOKE_SECONDS="${ARENA_FUZZ_SMOKE_SECONDS:-8}"

fuzz_build() {
    install_packages clang libclang-rt-14-dev "${PACKAGES[@]}"
    log "fuzz build (clang, libFuzzer, address + UB sanitizers) in build/fuzz"
    build_preset fuzz
}

# fuzz_run TARGET SECONDS: one bounded run of a target over its corpus.
fuzz_run() {
    local target="$1" seconds="$2"
    local corpus="$ROOT/build/fuzz/corpus/$target" findings="$ROOT/build/fuzz/findings"
    local max_len=4096
    mkdir -p "$corpus" "$findings"
    cp -n "$ROOT/fuzz/seeds/$target"/* "$corpus"/ 2>/dev/null || true
    if [ "$target" = settings ]; then
        cp -n "$ROOT/assets/settings.json" "$corpus/shipped-settings.json"
        max_len=16384
    fi
    log "fuzzing $target for ${seconds} s (corpus: build/fuzz/corpus/$target)"
    # -timeout: one input may take 10 s at most (a runaway loop); -rss_limit_mb and
    # -malloc_limit_mb: memory that grows without bound is a find, not a swapping machine.
    # fuzz/lsan.supp: leaks in system libraries (fontconfig's caches) are not our finds.
    LSAN_OPTIONS="suppressions=$ROOT/fuzz/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}" \
    "$ROOT/build/fuzz/fuzz/fuzz_$target" "$corpus" \
        -dict="$ROOT/fuzz/$target.dict" -max_len="$max_len" -max_total_time="$seconds" \
        -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=1024 -print_final_stats=1 \
        -artifact_prefix="$findings/$target-" ||
        die "fuzz_$target found a failing input: see build/fuzz/findings/$target-*"
}

# The short runs of ./arena test: a few seconds per target.
run_fuzz_smoke() {
    fuzz_build
    local t
    for t in "${FUZZ_TARGETS[@]}"; do
        fuzz_run "$t" "$FUZZ_SMOKE_SECONDS"
    done
}

# ./arena fuzz TARGET [--minutes M]: a longer run of one target (default 10 minutes).
cmd_fuzz() {
    local target="" minutes=10
    while [ $# -gt 0 ]; do
        case "$1" in
            --minutes) [ $# -ge 2 ] || die "fuzz: --minutes needs a value"; minutes="$2"; shift 2 ;;
            --minutes=*) minutes="${1#--minutes=}"; shift ;;
            -h|--help)
                echo "usage: ./arena fuzz TARGET [--minutes M]   (TARGET: ${FUZZ_TARGETS[*]}; default 10 minutes)"
                return 0 ;;
            -*) die "fuzz: unknown option '$(shown "$1")' (try --minutes M)" ;;
            *) [ -z "$target" ] || die "fuzz: one target at a time (got '$(shown "$target")' and '$(shown "$1")')"
               target="$1"; shift ;;
        esac
    done
    [ -n "$target" ] || die "fuzz: name a target (${FUZZ_TARGETS[*]})"
    local known=0 t
    for t in "${FUZZ_TARGETS[@]}"; do [ "$t" = "$target" ] && known=1; done
    [ "$known" -eq 1 ] || die "fuzz: unknown target '$(shown "$target")' (one of ${FUZZ_TARGETS[*]})"
    [[ "$minutes" =~ ^[0-9]+$ ]] && [ "$minutes" -ge 1 ] && [ "$minutes" -le 1440 ] ||
        die "fuzz: --minutes must be a whole number from 1 to 1440, not '$(shown "$minutes")'"
    fuzz_build
    fuzz_run "$target" $((minutes * 60))
}
