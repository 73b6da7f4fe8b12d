# ./arena sim [options]: builds the headless runner and runs it with the options passed through
# (./arena sim --help lists them). The build's own output goes to standard error, so standard
# output carries only the event log.
cmd_sim() {
    install_packages "${PACKAGES[@]}" >&2
    build_preset dev --target arena_sim >&2
    exec ./build/dev/apps/sim/arena_sim "$@"
}
