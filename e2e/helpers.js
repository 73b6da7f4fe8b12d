// Shared pieces of the browser tests: the static server over the web build, headless Chromium
// with WebGL through SwiftShader, touch input and the page's test hook.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { spawn } = require('node:child_process');
const { chromium } = require('playwright-core');

const ROOT = path.resolve(__dirname, '..');
const SITE = process.env.ARENA_WEB_SITE || path.join(ROOT, 'build', 'web', 'site');
// The build's account of the site: version, served names, raw/gzip/brotli sizes.
const SITE_REPORT = process.env.ARENA_WEB_SITE_REPORT || path.join(SITE, '..', 'site.json');
const OUT = process.env.ARENA_E2E_OUT || path.join(ROOT, 'build', 'e2e');
const CHROMIUM = process.env.ARENA_CHROMIUM || '/usr/bin/chromium';

// A phone in portrait: CSS pixels and density of a common mid-size handset.
const PHONE = { width: 390, height: 844, deviceScaleFactor: 2 };

// Limits for the waits. A CI machine with two cores and no GPU (SwiftShader) draws a frame of
// the phone's screen in a few hundred milliseconds, a machine with every core busy in seconds,
// and the first page load compiles the wasm: every wait is for a condition, and its limit only
// says when to give up. Waits on the game count its frames or its clock (waitInPage), and give
// up on wall time only when the page draws nothing at all for that long.
const LIMITS = {
    load: 120000,         // navigation, the bundle's download and the first frames
    wait: 60000,          // any other page condition; a page that draws no frame for this long
    perFrame: 1500,       // added per frame waited for, by waits on wall time
    server: 30000,        // the static server's start
};

// The settings overlays the tests start the page on (e2e/overlays/NAME.json): a JSON object of
// setting fields that the page lays over its shipped settings and checks as it checks them.
const OVERLAYS = path.join(__dirname, 'overlays');

// The query parameter that starts the page on overlay NAME: `overlay=<the object, URL-encoded>`.
function overlay(name) {
    const fields = JSON.parse(fs.readFileSync(path.join(OVERLAYS, name + '.json'), 'utf8'));
    return 'overlay=' + encodeURIComponent(JSON.stringify(fields));
}

function siteReport() {
    return JSON.parse(fs.readFileSync(SITE_REPORT, 'utf8'));
}

function requireSite() {
    const missing = () => new Error(`${SITE} is incomplete: build the web preset first ` +
        '(emcmake cmake --preset web && cmake --build --preset web)');
    if (!fs.existsSync(path.join(SITE, 'index.html')) || !fs.existsSync(SITE_REPORT)) {
        throw missing();
    }
    const { files } = siteReport();
    for (const file of ['shell.js', 'game.js', 'game.wasm']) {
        if (!files[file] || !fs.existsSync(path.join(SITE, files[file]))) {
            throw missing();
        }
    }
}

// The name a file of the page is served under (hashed by the build).
function served(name) {
    return siteReport().files[name] || name;
}

// Serves a site folder (the build's by default) with the project's server
// (scripts/serve_site.py) on a free loopback port (the server picks it).
function startServer(site = SITE) {
    return new Promise((resolve, reject) => {
        const server = spawn('python3', ['-u', path.join(ROOT, 'scripts', 'serve_site.py'),
            '--port', '0', '--quiet', site], { stdio: ['ignore', 'pipe', 'pipe'] });
        // Never outlive the tests, even when they crash.
        process.on('exit', () => server.kill());
        let output = '';
        const timer = setTimeout(() => {
            server.kill();
            reject(new Error('static server did not start: ' + output));
        }, LIMITS.server);
        server.stdout.on('data', (chunk) => {
            output += chunk;
            const match = /port (\d+)/.exec(output);
            if (match) {
                clearTimeout(timer);
                resolve({
                    url: `http://127.0.0.1:${match[1]}/`,
                    port: Number(match[1]),
                    stop: () => server.kill(),
                });
            }
        });
        server.stderr.on('data', (chunk) => {
            output += chunk;
        });
        server.on('error', (error) => {
            clearTimeout(timer);
            reject(error);
        });
    });
}

function launchBrowser() {
    return chromium.launch({
        executablePath: CHROMIUM,
        headless: true,
        args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist'],
    });
}

// A phone-like page that records console errors and uncaught exceptions.
async function openPhonePage(browser, url, { viewport = PHONE, init = null, initArg } = {}) {
    const context = await browser.newContext({
        viewport: { width: viewport.width, height: viewport.height },
        deviceScaleFactor: PHONE.deviceScaleFactor,
        isMobile: true,
        hasTouch: true,
    });
    context.setDefaultTimeout(LIMITS.wait);
    context.setDefaultNavigationTimeout(LIMITS.load);
    if (init) {
        await context.addInitScript(init, initArg);
    }
    const page = await context.newPage();
    const errors = [];
    page.on('console', (message) => {
        if (message.type() === 'error') {
            errors.push(message.text());
        }
    });
    page.on('pageerror', (error) => errors.push(String(error)));
    const cdp = await context.newCDPSession(page);
    await page.goto(url);
    return { context, page, errors, cdp };
}

// Asks a page to publish its screens (window.arenaScreens) every frame: an init script.
function publishScreens() {
    window.arenaScreensWanted = true;
}

// The screens a page published last (panel, rectangles, labels).
const screens = (page) => page.evaluate(() => window.arenaScreens);

// Waits until the page shows `panel`, then for it to be laid out and drawn: within `seconds` of
// game time, or by default within the few frames a tap takes.
async function waitForPanel(page, panel, seconds = null) {
    const shown = (p) => window.arenaScreens && window.arenaScreens.panel === p;
    await (seconds === null ? waitForHook(page, shown, panel) : waitForGame(page, shown, panel, seconds));
    await waitMoreFrames(page, 3);
}

// Taps the middle of a rectangle of the published screens.
async function tapRect(page, rect) {
    assert.ok(rect, 'the element is shown');
    await page.touchscreen.tap(rect.x + rect.w / 2, rect.y + rect.h / 2);
}

// Taps the element `name` of the screens shown now until `done(arg)`, run in the page, holds (a
// tap that lands in a frame where the element is not yet hit-testable is tapped again). Each
// try waits 30 frames at least, so a slow machine's tap is never taken twice.
async function tapUntil(page, name, done, arg) {
    for (let attempt = 0; ; ++attempt) {
        await tapRect(page, (await screens(page)).rects[name]);
        try {
            await waitForHook(page, done, arg, { frames: 30, wallMs: 15000 });
            return;
        } catch (e) {
            if (attempt === 2) {
                throw e;
            }
        }
    }
}

// Taps the button `name` until the screen changes.
async function tapAway(page, name) {
    const from = (await screens(page)).panel;
    await tapUntil(page, name, (p) => window.arenaScreens.panel !== p, from);
}

// Runs in the page at every poll of a wait (see waitInPage): {met} once the predicate holds,
// {gaveUp: why} once the wait is over without it, else false.
function waitProbe({ source, arg, id, until, minFrames, wallUntil, stallMs }) {
    const t = window.arenaTest;
    const waits = (window.arenaWaits = window.arenaWaits || {});
    const seen = (waits[id] = waits[id] || { frames: -1, at: Date.now() });
    const now = Date.now();
    const frames = t ? t.frames : -1;
    if (frames !== seen.frames) {
        seen.frames = frames;
        seen.at = now;
    }
    // The predicate comes as its source (a function cannot cross into the page with its arg).
    // A wait that ends leaves nothing of its own in the page.
    const end = (result) => {
        delete waits[id];
        return result;
    };
    if ((0, eval)('(' + source + ')')(arg)) {
        return end({ met: true });
    }
    if (now - seen.at > stallMs) {
        return end({ gaveUp: `no frame drawn for ${stallMs} ms` });
    }
    if (until !== null && t && t.time > until) {
        return end({ gaveUp: `the game clock passed ${until.toFixed(2)} s` });
    }
    if (minFrames !== null && frames >= minFrames && now > wallUntil) {
        return end({ gaveUp: `${frames} frames drawn` });
    }
    return false;
}

let waitCount = 0;

// Waits until `predicate(arg)`, a function run in the page, holds. A wait that counts game time
// or frames holds on a machine however busy: it gives up only
// - once `seconds` of game time (the engine's clock) have passed since the call, or
// - once `frames` more frames are drawn and at least `wallMs` have passed (default: never),
// or when the page draws no frame at all for `stallMs` (a page that stopped, not a slow one).
async function waitInPage(page, predicate, arg, { seconds = null, frames = null, wallMs = 0,
    stallMs = LIMITS.wait } = {}) {
    const start = await page.evaluate(() => (window.arenaTest
        ? { time: window.arenaTest.time, frames: window.arenaTest.frames } : { time: 0, frames: 0 }));
    const handle = await page.waitForFunction(waitProbe, {
        source: predicate.toString(),
        arg: arg === undefined ? null : arg,
        id: ++waitCount,
        until: seconds === null ? null : start.time + seconds,
        minFrames: frames === null ? null : start.frames + frames,
        wallUntil: Date.now() + wallMs,
        stallMs,
    }, { timeout: 0, polling: 50 });
    const result = await handle.jsonValue();
    await handle.dispose();
    if (result.gaveUp) {
        throw new Error(`waited for ${predicate} (${JSON.stringify(arg)}): ${result.gaveUp}`);
    }
}

// Resolves once the game drew `count` frames (the hook reports them). The page may take up to
// LIMITS.load to start and to draw each frame.
async function waitForFrames(page, count) {
    await waitInPage(page, (n) => window.arenaTest && window.arenaTest.frames >= n, count,
        { stallMs: LIMITS.load });
}

// Waits for `count` more frames than now.
async function waitMoreFrames(page, count) {
    const now = await page.evaluate(() => window.arenaTest.frames);
    await waitInPage(page, (n) => window.arenaTest.frames >= n, now + count);
}

// Waits until `predicate(arg)`, a function run in the page, holds: within LIMITS.wait, and
// never before `frames` (default 60) more frames had their chance.
async function waitForHook(page, predicate, arg, { frames = 60, wallMs = LIMITS.wait } = {}) {
    await waitInPage(page, predicate, arg, { frames, wallMs });
}

// Waits until `predicate(arg)` holds within `seconds` of game time.
async function waitForGame(page, predicate, arg, seconds) {
    await waitInPage(page, predicate, arg, { seconds });
}

// Waits for `count` of the browser's animation frames, whether or not the game draws in them.
function waitBrowserFrames(page, count) {
    return page.evaluate((n) => new Promise((resolve) => {
        const tick = () => (--n <= 0 ? resolve() : requestAnimationFrame(tick));
        requestAnimationFrame(tick);
    }), count);
}

// Distance on the ground (x, z) between two hook readings of the car.
function distance(a, b) {
    return Math.hypot(a.carX - b.carX, a.carZ - b.carZ);
}

function hook(page) {
    return page.evaluate(() => Object.assign({}, window.arenaTest));
}

// One finger: down at `from`, moved to `to` in `steps`, held for `holdFrames` frames, lifted.
async function touchDrag(page, cdp, from, to, { steps = 8, holdFrames = 30 } = {}) {
    const point = (p) => [{ x: p.x, y: p.y, id: 1, radiusX: 4, radiusY: 4, force: 1 }];
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: point(from) });
    await waitMoreFrames(page, 2);
    for (let i = 1; i <= steps; ++i) {
        const p = { x: from.x + (to.x - from.x) * i / steps, y: from.y + (to.y - from.y) * i / steps };
        await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: point(p) });
        await waitMoreFrames(page, 1);
    }
    await waitMoreFrames(page, holdFrames);
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
}

// Sizes of every file of the site, raw and as stored precompressed (gzip, brotli), by the
// name in the page; and their total.
function bundleSizes() {
    const report = siteReport();
    const sizes = {};
    const total = { raw: 0, gzip: 0, brotli: 0 };
    for (const [name, file] of Object.entries(report.files)) {
        const size = { raw: 0, gzip: 0, brotli: 0 };
        for (const [kind, suffix] of [['raw', ''], ['gzip', '.gz'], ['brotli', '.br']]) {
            size[kind] = fs.statSync(path.join(SITE, file + suffix)).size;
            total[kind] += size[kind];
        }
        sizes[name] = size;
    }
    return { files: sizes, total };
}

function outputPath(name) {
    fs.mkdirSync(OUT, { recursive: true });
    return path.join(OUT, name);
}

// One server and one browser for a test file: started before its first test and stopped after
// its last. The file's tests put what they measure in `figures`, written at the end to
// build/e2e/<figuresFile> (when given) and printed; `onEnd(fn)` adds clean-up of the file's own.
function browserSuite(figuresFile) {
    const { before, after } = require('node:test');
    const suite = { server: null, browser: null, figures: {}, ends: [] };
    suite.onEnd = (fn) => suite.ends.push(fn);
    before(async () => {
        requireSite();
        suite.server = await startServer();
        suite.browser = await launchBrowser();
    });
    after(async () => {
        if (suite.browser) {
            await suite.browser.close();
        }
        if (suite.server) {
            suite.server.stop();
        }
        for (const end of suite.ends) {
            end();
        }
        if (figuresFile && Object.keys(suite.figures).length > 0) {
            const text = JSON.stringify(suite.figures, null, 2);
            fs.writeFileSync(outputPath(figuresFile), text + '\n');
            console.log(figuresFile + ': ' + text);
        }
    });
    return suite;
}

module.exports = {
    browserSuite, overlay, OVERLAYS, publishScreens, screens, waitForPanel, tapRect, tapUntil, tapAway, PHONE, LIMITS, SITE, ROOT, requireSite, siteReport, served, startServer, launchBrowser, openPhonePage, waitForFrames,
    waitMoreFrames, waitForHook, waitForGame, waitInPage, waitBrowserFrames, hook, distance, touchDrag, bundleSizes, outputPath,
};
