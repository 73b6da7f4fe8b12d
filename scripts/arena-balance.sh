# ./arena balance [options]: many seeded headless matches of each bot in parallel, one report
# (scripts/balance.py): build/balance/report.html with its plots and build/balance/figures.json.
# ./arena balance --help lists the options (--seeds N, --bot, --settings FILE, --out DIR,
# --jobs J). The release runner is built first; matches run on every core unless --jobs says.
cmd_balance() {
    case "${1:-}" in
        -h|--help) python3 "$ROOT/scripts/balance.py" --help; return 0 ;;
    esac
    install_packages "${PACKAGES[@]}" python3 >&2
    build_preset release --target arena_sim >&2
    python3 "$ROOT/scripts/balance.py" --sim "$ROOT/build/release/apps/sim/arena_sim" \
        --out "$ROOT/build/balance" "$@"
}
