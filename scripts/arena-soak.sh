# ./arena soak [--minutes M]: matches back to back through the real menu under the address and
# leak sanitizers (sourced by ./arena; uses log, die, shown, install_packages, build_preset and
# ROOT). `./arena test` runs three minutes of it through run_soak_smoke.

SOAK_SMOKE_MINUTES="${ARENA_SOAK_SMOKE_MINUTES:-3}"

soak_run() {
    local minutes="$1"; shift
    build_preset asan --target arena_soak
    log "soak: ${minutes} minutes of matches under the sanitizers"
    # The frame check's floor: a frame must be ten times the median and this slow to count as a
    # hitch, so that a machine busy with other builds does not fail the run.
    ASAN_OPTIONS="detect_leaks=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}" \
    LSAN_OPTIONS="suppressions=$ROOT/fuzz/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}" \
    "$ROOT/build/asan/apps/sim/arena_soak" --minutes "$minutes" "$@" ||
        die "soak: failed (see the lines above)"
}

# The short run judges what a run of matches leaves behind, so it wants many of them: the
# shipped settings under the browser tests' quick-death overlay (rivals that start above the
# player's level, hunt it close by and meet no start shield), so that a match ends in seconds
# (a shipped match lasts minutes).
run_soak_smoke() {
    soak_run "$SOAK_SMOKE_MINUTES" --overlay "$ROOT/e2e/overlays/quickdeath.json"
}

cmd_soak() {
    local minutes=10
    while [ $# -gt 0 ]; do
        case "$1" in
            --minutes) [ $# -ge 2 ] || die "soak: --minutes needs a value"; minutes="$2"; shift 2 ;;
            --minutes=*) minutes="${1#--minutes=}"; shift ;;
            -h|--help) echo "usage: ./arena soak [--minutes M]   (default 10 minutes)"; return 0 ;;
            *) die "soak: unknown option '$(shown "$1")' (try --minutes M)" ;;
        esac
    done
    [[ "$minutes" =~ ^[0-9]+$ ]] && [ "$minutes" -ge 1 ] && [ "$minutes" -le 1440 ] ||
        die "soak: --minutes must be a whole number from 1 to 1440, not '$(shown "$minutes")'"
    install_packages "${PACKAGES[@]}"
    soak_run "$minutes"
}
