# The browser build's commands for ./arena (sourced by it): `serve`, `e2e` and the browser tests
# that `./arena test` runs through run_e2e. Uses log, die, install_packages, JOBS and ROOT from ./arena.

WEB_SITE="$ROOT/build/web/site"

# Builds the web preset (emscripten) into build/web: the deployable site lands in
# build/web/site (its report in build/web/site.json), the headless runner for node in
# build/web/apps/sim/arena_sim.js.
web_build() {
    install_packages emscripten python3 brotli nlohmann-json3-dev libstb-dev fonts-dejavu-core
    # Debian's emscripten runs its JavaScript tools with node and finds their modules here.
    export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
    log "web build (emscripten) in build/web"
    emcmake cmake --preset web >/dev/null
    cmake --build --preset web -j "$JOBS" --target arena_web_site arena_sim arena_math_fingerprint
}

# ./arena serve [--host H] [--port P]: builds the browser version and serves the site folder as
# a CDN would (scripts/serve_site.py: precompressed files by Accept-Encoding, their types, long
# cache for hashed names, no-cache for index.html and the service worker). Loopback unless
# --host says otherwise.
cmd_serve() {
    local host=127.0.0.1 port=8080
    while [ $# -gt 0 ]; do
        case "$1" in
            --host) [ $# -ge 2 ] || die "serve: --host needs a value"; host="$2"; shift 2 ;;
            --host=*) host="${1#--host=}"; shift ;;
            --port) [ $# -ge 2 ] || die "serve: --port needs a value"; port="$2"; shift 2 ;;
            --port=*) port="${1#--port=}"; shift ;;
            -h|--help) echo "usage: ./arena serve [--host H] [--port P]   (default 127.0.0.1:8080)"; return 0 ;;
            *) die "serve: unknown option '$(shown "$1")' (try --host H, --port P)" ;;
        esac
    done
    [[ "$port" =~ ^[0-9]+$ ]] && [ "$port" -ge 1 ] && [ "$port" -le 65535 ] ||
        die "serve: --port must be a number from 1 to 65535, not '$(shown "$port")'"
    [ -n "$host" ] || die "serve: --host must not be empty"
    web_build
    log "serving $WEB_SITE on http://$host:$port/ (Ctrl-C to stop)"
    exec python3 "$ROOT/scripts/serve_site.py" --host "$host" --port "$port" "$WEB_SITE"
}

# The browser tests: headless Debian chromium driven by playwright-core (which never downloads
# a browser of its own), over a fresh web build; and the same matches run by the native and
# the browser build's headless runner (e2e/determinism.test.js), which must end alike.
run_e2e() {
    install_packages chromium
    web_build
    log "native headless runner (dev) for the cross-build comparison"
    build_preset dev --target arena_sim arena_math_fingerprint
    if [ ! -d "$ROOT/e2e/node_modules/playwright-core" ] ||
       [ "$ROOT/e2e/package-lock.json" -nt "$ROOT/e2e/node_modules/.package-lock.json" ]; then
        log "installing the browser tests' node packages"
        # A registry hiccup should not fail the run: try a few times before giving up.
        local try
        for try in 1 2 3; do
            (cd "$ROOT/e2e" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund) && break
            [ "$try" -lt 3 ] || die "npm ci failed three times"
            log "npm ci failed; trying again in 10 s"
            sleep 10
        done
    fi
    (cd "$ROOT/e2e" && node --test --test-concurrency=1)
}

# ./arena e2e [--under-load]: the browser tests alone (./arena test runs them after the unit
# tests).
cmd_e2e() {
    load_option e2e "$@"
    run_e2e
}
