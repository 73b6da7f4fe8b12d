// The page around the game: downloads the bundle with a progress bar, hands it to the
// emscripten runtime (game.js), enters full screen on the first tap, keeps the browser's own
// gestures away from the canvas, keeps the screen on while a match runs and registers the
// service worker (sw.js) that keeps the site for offline play. The game itself (C++) sizes
// the canvas, pauses while the page is hidden and installs window.arenaTest; the page's own
// state is on window.arenaPage.
'use strict';

(function () {
    // Data packages the runtime preloads (the shipped settings); filled in by the build.
    const DATA_FILES = '@ARENA_WEB_DATA_FILES@'.split(' ').filter((f) => f && f[0] !== '@');

    // The site's files: the name each is served under (named by its content) and its size,
    // written into index.html by the build. Empty when the page folder is served as it is.
    const SITE = (() => {
        try {
            const table = JSON.parse(document.getElementById('arena-site').textContent);
            return { version: table.version || 'dev', files: table.files || {}, sizes: table.sizes || {} };
        } catch (e) {
            return { version: 'dev', files: {}, sizes: {} };
        }
    })();
    const urlOf = (name) => SITE.files[name] || name;
    const nameOf = (url) => Object.keys(SITE.files).find((name) => SITE.files[name] === url) || url;

    const canvas = document.getElementById('canvas');
    const loading = document.getElementById('loading');
    const fill = document.getElementById('loading-fill');
    const status = document.getElementById('loading-text');

    function setStatus(text) {
        if (!loading.classList.contains('error')) {
            status.textContent = text;
        }
    }

    function fail(text) {
        loading.classList.remove('done', 'unknown-size');
        loading.classList.add('error');
        status.textContent = text;
    }

    function setProgress(fraction) {
        const percent = Math.round(Math.min(1, Math.max(0, fraction)) * 100);
        fill.style.width = percent + '%';
        loading.setAttribute('aria-valuenow', String(percent));
    }

    // Program arguments from the query string: ?gears=2000&seed=3 -> --gears 2000 --seed 3.
    function programArguments() {
        const args = [];
        for (const [key, value] of new URLSearchParams(location.search)) {
            args.push('--' + key);
            if (value !== '') {
                args.push(value);
            }
        }
        return args;
    }

    // Starts a download; resolves to {total, body()} once the headers are in. `total` is the
    // size the site's table gives, else the response's length; 0 when unknown (no length, or a
    // compressed transfer whose length is not the body's).
    async function open(name, onBytes) {
        const url = urlOf(name);
        const response = await fetch(url);
        if (!response.ok) {
            throw new Error(url + ': HTTP ' + response.status);
        }
        if (name === 'game.wasm') {
            compileWhileLoading(response);
        }
        const length = Number(response.headers.get('Content-Length')) || 0;
        const total = SITE.sizes[name] || (response.headers.get('Content-Encoding') ? 0 : length);
        async function body() {
            if (!response.body || !response.body.getReader) {
                const buffer = await response.arrayBuffer();
                onBytes(buffer.byteLength);
                return buffer;
            }
            const reader = response.body.getReader();
            const chunks = [];
            let size = 0;
            for (;;) {
                const { done, value } = await reader.read();
                if (done) {
                    break;
                }
                chunks.push(value);
                size += value.length;
                onBytes(value.length);
            }
            const bytes = new Uint8Array(size);
            let offset = 0;
            for (const chunk of chunks) {
                bytes.set(chunk, offset);
                offset += chunk.length;
            }
            return bytes.buffer;
        }
        return { total, body };
    }

    // The wasm module compiles while it downloads, from a copy of the response (and the
    // browser may keep the compiled code for the next visit). Where that cannot be done (an
    // older browser, a server that does not say application/wasm) the runtime compiles the
    // downloaded bytes instead.
    let compiled = Promise.resolve(null);
    function compileWhileLoading(response) {
        if (typeof WebAssembly.compileStreaming === 'function') {
            compiled = WebAssembly.compileStreaming(response.clone()).catch(() => null);
        }
    }

    function instantiate(files, imports, receive) {
        compiled.then((module) => (module
            ? WebAssembly.instantiate(module, imports).then((instance) => ({ instance, module }))
            : WebAssembly.instantiate(files['game.wasm'], imports)))
            .then((result) => receive(result.instance, result.module),
                (error) => fail('The game could not start: ' + error.message));
        return {};  // the exports come later, through receive
    }

    async function downloadBundle() {
        const urls = ['game.wasm', ...DATA_FILES];  // names in the site's table
        let received = 0;
        let total = 0;
        const megabytes = (n) => (n / (1024 * 1024)).toFixed(1);
        const onBytes = (n) => {
            received += n;
            if (total > 0) {
                setProgress(received / total);
                setStatus(`Loading… ${megabytes(received)} of ${megabytes(total)} MB`);
            }
        };
        const downloads = await Promise.all(urls.map((url) => open(url, onBytes)));
        if (downloads.every((d) => d.total > 0)) {
            total = downloads.reduce((sum, d) => sum + d.total, 0);
            setProgress(received / total);
        } else {
            loading.classList.add('unknown-size');
        }
        const bodies = await Promise.all(downloads.map((d) => d.body()));
        const files = {};
        urls.forEach((url, i) => {
            files[url] = bodies[i];
        });
        return files;
    }

    function startRuntime(files) {
        window.Module = {
            canvas: canvas,
            arguments: programArguments(),
            wasmBinary: files['game.wasm'],
            // Asked for by the served name (the runtime locates its package first).
            getPreloadedPackage: (url) => files[nameOf(url)] || null,
            locateFile: (name) => urlOf(name),
            instantiateWasm: (imports, receive) => instantiate(files, imports, receive),
            print: (text) => console.log(text),
            printErr: (text) => console.error(text),
            setStatus: (text) => {
                if (text) {
                    setStatus(text);
                }
            },
            onAbort: (what) => fail('The game stopped: ' + what),
            // Called by the game once its first frame is drawn.
            arenaFirstFrame: () => {
                loading.classList.add('done');
                registerWorker();
            },
            // Called by the game when a match starts (true) and ends (false).
            arenaMatchRunning: (running) => wakeLock.want(running),
            // Called by the game when it cannot run here (no WebGL 2, for one).
            arenaFail: (text) => fail(text),
        };
        setStatus('Starting…');
        const script = document.createElement('script');
        script.src = urlOf('game.js');
        script.onerror = () => fail('Could not load game.js');
        document.body.appendChild(script);
    }

    // Full screen on the first tap, where the browser allows it (not on iPhone Safari, not
    // when already started from the home screen).
    function enterFullscreen() {
        const root = document.documentElement;
        const request = root.requestFullscreen || root.webkitRequestFullscreen;
        const standalone = window.matchMedia('(display-mode: fullscreen), (display-mode: standalone)');
        if (!request || document.fullscreenElement || document.webkitFullscreenElement ||
            standalone.matches) {
            return;
        }
        try {
            const pending = request.call(root, { navigationUI: 'hide' });
            if (pending && pending.catch) {
                pending.catch(() => {});
            }
        } catch (e) {
            // Refused: the game runs in the page as it is.
        }
    }
    canvas.addEventListener('touchend', enterFullscreen, { once: true });

    // Phones may take the GPU away from a page in the background: the game plays on and makes
    // its GPU objects again once the browser gives the context back (its own listeners), so
    // the browser is told here too that the page wants it back, from the start.
    canvas.addEventListener('webglcontextlost', (e) => e.preventDefault());

    // No long-press menu, no pinch gestures on iOS.
    canvas.addEventListener('contextmenu', (e) => e.preventDefault());
    document.addEventListener('gesturestart', (e) => e.preventDefault());

    // Keys typed into the game's HTML text fields belong to them alone: the runtime's keyboard
    // listeners (window, capture phase, some of which cancel Backspace and Tab) must not see
    // them. This listener is added before the runtime's, so it runs first. Enter ends the edit.
    for (const type of ['keydown', 'keypress', 'keyup']) {
        window.addEventListener(type, (e) => {
            if (!(e.target instanceof HTMLInputElement)) {
                return;
            }
            e.stopImmediatePropagation();
            if (type === 'keydown' && e.key === 'Enter') {
                e.target.blur();
            }
        }, true);
    }

    // The screen stays on while a match runs: the lock is let go on the end screen and while
    // the page is hidden (the browser drops it then anyway), and taken again once the page is
    // visible with the match still on. A browser without the API, or one that refuses (battery
    // saver), lets the screen dim as it will; the game plays on regardless.
    const wakeLock = (() => {
        const api = navigator.wakeLock;
        let wanted = false;
        let lock = null;
        let asking = false;
        let requests = 0;
        const shouldHold = () => wanted && document.visibilityState === 'visible';
        async function update() {
            if (!api || asking) {
                return;
            }
            if (shouldHold() && !lock) {
                asking = true;
                requests += 1;
                try {
                    const granted = await api.request('screen');
                    lock = granted;
                    granted.addEventListener('release', () => {
                        if (lock === granted) {
                            lock = null;
                        }
                    });
                } catch (e) {
                    // Refused: play on without it.
                } finally {
                    asking = false;
                }
                if (!shouldHold() && lock) {
                    update();
                }
            } else if (!shouldHold() && lock) {
                const held = lock;
                lock = null;
                held.release().catch(() => {});
            }
        }
        document.addEventListener('visibilitychange', update);
        return {
            want(running) {
                wanted = !!running;
                update();
            },
            get state() {
                return !api ? 'unsupported' : lock ? 'held' : 'released';
            },
            get requests() {
                return requests;
            },
        };
    })();

    // The service worker keeps the site for offline visits. It is registered once the first
    // frame is on screen, so that its downloads do not hold up the start. Where it cannot be had
    // (no support, a failed download, a refusal) the page simply goes on from the network.
    let worker = 'none';
    function registerWorker() {
        if (worker !== 'none') {
            return;
        }
        if (!('serviceWorker' in navigator)) {
            worker = 'unsupported';
            return;
        }
        worker = 'registering';
        navigator.serviceWorker.register('sw.js', { updateViaCache: 'none' }).then((registration) => {
            const follow = (w) => {
                if (!w) {
                    return;
                }
                w.addEventListener('statechange', () => {
                    if (w.state === 'activated') {
                        worker = 'active';
                    } else if (w.state === 'redundant' && !registration.active) {
                        worker = 'failed';
                    }
                });
            };
            worker = registration.active ? 'active' : 'installing';
            follow(registration.installing || registration.waiting);
            registration.addEventListener('updatefound', () => follow(registration.installing));
        }, (error) => {
            worker = 'failed';
            console.warn('Offline play unavailable: ' + error.message);
        });
    }

    // The page's state for the browser tests (read only).
    window.arenaPage = Object.freeze({
        get version() {
            return SITE.version;
        },
        get serviceWorker() {
            return worker;
        },
        get wakeLock() {
            return wakeLock.state;
        },
        get wakeLockRequests() {
            return wakeLock.requests;
        },
    });

    if (typeof WebAssembly !== 'object') {
        fail('This browser cannot run WebAssembly.');
        return;
    }
    downloadBundle().then(startRuntime, (error) => fail('Download failed: ' + error.message));
})();
