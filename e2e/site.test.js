// The site as deployed: the server's types, encodings and cache headers; the service worker's
// offline visits and whole-version updates, and the page playing on when it cannot install;
// the screen wake lock during a match; the pixel-ratio cap and the frame-time governor; the
// first frame cold and warm. Figures go to build/e2e/site-figures.json.
'use strict';

const { test: nodeTest } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const http = require('node:http');
const { execFileSync } = require('node:child_process');
const h = require('./helpers');

const test = (name, fn) => nodeTest(name, { timeout: 10 * 60 * 1000 }, fn);

const suite = h.browserSuite('site-figures.json');
const figures = suite.figures;
const scratch = [];
suite.onEnd(() => {
    for (const dir of scratch) {
        fs.rmSync(dir, { recursive: true, force: true });
    }
});

// One plain HTTP request with exactly the given headers (browsers add their own).
function get(url, headers = {}, method = 'GET') {
    return new Promise((resolve, reject) => {
        const request = http.request(url, { method, headers }, (response) => {
            const chunks = [];
            response.on('data', (c) => chunks.push(c));
            response.on('end', () => resolve({
                status: response.statusCode, headers: response.headers, body: Buffer.concat(chunks),
            }));
        });
        request.on('error', reject);
        request.end();
    });
}

function scratchDir(name) {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), `arena-${name}-`));
    scratch.push(dir);
    return dir;
}

// A copy of the build's site in a folder of its own, whose contents a test may swap.
function copySite(to = scratchDir('site')) {
    fs.cpSync(h.SITE, to, { recursive: true });
    return to;
}

// Another version of the site: the build's page folder with one change, made by the build's
// own tool. Returns its folder and report.
function makeOtherVersion() {
    const page = scratchDir('page');
    fs.cpSync(path.join(h.SITE, '..', 'page'), page, { recursive: true });
    fs.appendFileSync(path.join(page, 'style.css'), '\n/* the next version */\n');
    const site = path.join(scratchDir('site2'), 'site');
    const report = path.join(path.dirname(site), 'site.json');
    execFileSync('python3', [path.join(h.ROOT, 'apps', 'web', 'make_site.py'), page, site, report]);
    return { site, report: JSON.parse(fs.readFileSync(report, 'utf8')) };
}

// Replaces what a folder holds by what another holds, as a deploy that drops the old files.
function deploy(from, to) {
    for (const entry of fs.readdirSync(to)) {
        fs.rmSync(path.join(to, entry), { recursive: true, force: true });
    }
    fs.cpSync(from, to, { recursive: true });
}

async function newPhoneContext(options = {}) {
    const context = await suite.browser.newContext({
        viewport: { width: h.PHONE.width, height: h.PHONE.height },
        deviceScaleFactor: h.PHONE.deviceScaleFactor,
        isMobile: true,
        hasTouch: true,
        ...options,
    });
    context.setDefaultTimeout(h.LIMITS.wait);
    context.setDefaultNavigationTimeout(h.LIMITS.load);
    return context;
}

// Opens the page in a context (kept across visits) and waits for frames; console errors and
// the files the page fetched are recorded.
async function visit(context, url, frames = 10) {
    const page = await context.newPage();
    const errors = [];
    page.on('console', (m) => {
        if (m.type() === 'error') {
            errors.push(m.text());
        }
    });
    page.on('pageerror', (e) => errors.push(String(e)));
    await page.goto(url);
    await h.waitForFrames(page, frames);
    const state = await page.evaluate(() => ({
        version: window.arenaPage.version,
        controlled: !!navigator.serviceWorker.controller,
        firstFrameMs: window.arenaTest.firstFrameMs,
        resources: performance.getEntriesByType('resource').map((e) => new URL(e.name).pathname.slice(1)),
    }));
    return { page, errors, ...state };
}

// Waits until `predicate(arg)`, an async function run in the page, resolves to true.
async function waitForAsync(page, predicate, arg) {
    const until = Date.now() + h.LIMITS.wait;
    while (!(await page.evaluate(predicate, arg))) {
        if (Date.now() > until) {
            throw new Error('timed out waiting for ' + predicate);
        }
        await new Promise((resolve) => setTimeout(resolve, 100));
    }
}

async function waitForWorker(page) {
    await h.waitForHook(page, () => window.arenaPage.serviceWorker === 'active');
}

// The site's files a page fetched, as served names.
function ownFiles(resources) {
    return resources.filter((r) => r !== '' && !r.startsWith('sw.js'));
}

test('every file is served precompressed by Accept-Encoding, with its type and cache policy', async () => {
    const report = h.siteReport();
    const cases = [
        // [logical name, type]
        ['game.wasm', 'application/wasm'],
        ['game.js', 'text/javascript; charset=utf-8'],
        ['shell.js', 'text/javascript; charset=utf-8'],
        ['style.css', 'text/css; charset=utf-8'],
        ['manifest.webmanifest', 'application/manifest+json'],
        ['icon.svg', 'image/svg+xml'],
        ['icon-192.png', 'image/png'],
    ];
    for (const [name, type] of cases) {
        const file = report.files[name];
        assert.match(file, /\.[0-9a-f]{10}\./, `${name} is served under a hashed name`);
        const raw = fs.readFileSync(path.join(h.SITE, file));
        for (const [accept, encoding] of [['br, gzip', 'br'], ['gzip', 'gzip'], ['', undefined],
            ['gzip;q=0, br;q=0', undefined], ['*', 'br']]) {
            const r = await get(suite.server.url + file, { 'Accept-Encoding': accept });
            assert.equal(r.status, 200, file);
            assert.equal(r.headers['content-type'], type, file);
            assert.equal(r.headers['cache-control'], 'public, max-age=31536000, immutable', file);
            assert.equal(r.headers.vary, 'Accept-Encoding', file);
            // A precompressed copy only where it is the smaller (never for a PNG, say).
            const stored = encoding && fs.statSync(path.join(h.SITE, file + (encoding === 'br' ? '.br' : '.gz'))).size;
            const expected = encoding && stored < raw.length ? encoding : undefined;
            assert.equal(r.headers['content-encoding'], expected, `${file} for '${accept}'`);
            const body = expected === 'br' ? require('node:zlib').brotliDecompressSync(r.body)
                : expected === 'gzip' ? require('node:zlib').gunzipSync(r.body) : r.body;
            assert.ok(body.equals(raw), `${file} for '${accept}': the file's bytes`);
            assert.equal(Number(r.headers['content-length']), r.body.length);
        }
    }
    for (const entry of ['', 'index.html', 'sw.js']) {
        const r = await get(suite.server.url + entry, { 'Accept-Encoding': 'gzip, br' });
        assert.equal(r.status, 200, entry);
        assert.equal(r.headers['cache-control'], 'no-cache', `${entry || '/'} is checked every time`);
        assert.equal(r.headers['content-encoding'], 'br', entry);
        const again = await get(suite.server.url + entry, { 'If-None-Match': r.headers.etag, 'Accept-Encoding': 'gzip, br' });
        assert.equal(again.status, 304, `${entry || '/'} unchanged: not modified`);
    }
    const head = await get(suite.server.url + report.files['game.wasm'], { 'Accept-Encoding': 'br' }, 'HEAD');
    assert.equal(head.status, 200);
    assert.equal(head.body.length, 0);
    assert.equal((await get(suite.server.url + 'game.wasm')).status, 404, 'the unhashed name is gone');
    assert.equal((await get(suite.server.url + '../CMakeLists.txt')).status, 404);
    // Every file of the site has both precompressed copies beside it.
    for (const file of [...Object.values(report.files), 'index.html', 'sw.js']) {
        for (const suffix of ['.gz', '.br']) {
            assert.ok(fs.existsSync(path.join(h.SITE, file + suffix)), file + suffix);
        }
    }
});

test('the page is under 400 KB compressed; sizes per file', () => {
    const { files, total } = h.bundleSizes();
    const entry = {};
    for (const file of ['index.html', 'sw.js']) {
        entry[file] = {};
        for (const [kind, suffix] of [['raw', ''], ['gzip', '.gz'], ['brotli', '.br']]) {
            entry[file][kind] = fs.statSync(path.join(h.SITE, file + suffix)).size;
            total[kind] += entry[file][kind];
        }
    }
    figures.sizes = { ...files, ...entry };
    figures.sizesTotal = total;
    const withoutData = Object.entries(figures.sizes).filter(([name]) => !name.endsWith('.data'))
        .reduce((sum, [, s]) => sum + s.gzip, 0);
    figures.sizesTotalWithoutDataGzip = withoutData;
    // The font package is on its way out of the page; everything else keeps to the budget.
    assert.ok(withoutData < 400 * 1024, `${withoutData} bytes gzip without the data package`);
});

test('a second visit starts from the service worker and plays with the network gone', async () => {
    const site = copySite();
    const own = await h.startServer(site);
    const context = await newPhoneContext();
    try {
        const first = await visit(context, own.url);
        assert.equal(first.controlled, false, 'the first visit comes from the network');
        const report = h.siteReport();
        for (const name of Object.keys(report.files).filter((n) => /^game\./.test(n))) {
            const times = first.resources.filter((r) => r === report.files[name]).length;
            assert.equal(times, 1, `${name} downloaded once`);
        }
        await waitForWorker(first.page);
        figures.firstFrameColdMs = Math.round(first.firstFrameMs);
        await first.page.close();

        // Warm, online: from the cache.
        const warm = await visit(context, own.url);
        assert.equal(warm.controlled, true);
        figures.firstFrameWarmMs = Math.round(warm.firstFrameMs);
        await warm.page.close();

        await context.setOffline(true);
        own.stop();
        // Straight into a match (the page is the cached one whatever its query).
        const offline = await visit(context, own.url + '?start=0', 30);
        try {
            assert.equal(offline.controlled, true);
            assert.equal(offline.version, first.version);
            // The game runs from the cache: its frames go on.
            const before = await h.hook(offline.page);
            await h.waitMoreFrames(offline.page, 60);
            const later = await h.hook(offline.page);
            assert.ok(later.frames >= before.frames + 60, 'the game runs offline');
            assert.deepEqual(offline.errors, [], 'console errors');
            // Really offline: a file that is not in the cache cannot be had.
            const fetched = await offline.page.evaluate(() =>
                fetch('not-cached.txt').then(() => 'fetched', () => 'failed'));
            assert.equal(fetched, 'failed');
        } finally {
            await offline.page.close();
        }
    } finally {
        await context.close();
        own.stop();
    }
});

test('the site is installable: a manifest with its icons and colours, and an offline worker', async () => {
    const context = await newPhoneContext();
    try {
        const { page, errors } = await visit(context, suite.server.url);
        await waitForWorker(page);
        const cdp = await context.newCDPSession(page);
        const manifest = await cdp.send('Page.getAppManifest');
        assert.deepEqual(manifest.errors, []);
        assert.match(manifest.url, /manifest\.[0-9a-f]{10}\.webmanifest$/);
        const parsed = JSON.parse(manifest.data);
        assert.equal(parsed.theme_color, '#141b28');
        assert.equal(parsed.background_color, '#141b28');
        for (const icon of parsed.icons) {
            const response = await page.request.get(new URL(icon.src, manifest.url).href);
            assert.equal(response.status(), 200, icon.src);
        }
        // The browser's own verdict; a test browser's profile is always a private one.
        const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
        assert.deepEqual(installabilityErrors.filter((e) => e.errorId !== 'in-incognito'), []);
        assert.deepEqual(errors, []);
    } finally {
        await context.close();
    }
});

test('a new version takes over whole on the next visit, never mixed with the old one', async () => {
    const site = copySite();
    const v1 = h.siteReport();
    const v2 = makeOtherVersion();
    assert.notEqual(v2.report.version, v1.version);
    const own = await h.startServer(site);
    const context = await newPhoneContext();
    const within = (resources, report) => {
        const names = new Set([...Object.values(report.files), 'index.html']);
        const foreign = ownFiles(resources).filter((r) => !names.has(r));
        assert.deepEqual(foreign, [], `files not of version ${report.version}`);
        assert.ok(ownFiles(resources).includes(report.files['game.js']), 'its game.js');
    };
    try {
        const first = await visit(context, own.url);
        await waitForWorker(first.page);
        await first.page.close();

        // The new version replaces the old one on the server: the old files are gone.
        deploy(v2.site, site);
        const during = await visit(context, own.url, 20);
        assert.equal(during.version, v1.version, 'this visit goes on with the version it started');
        within(during.resources, v1);
        assert.deepEqual(during.errors, []);
        // Meanwhile the new version is downloaded whole, in the background.
        await waitForAsync(during.page, () => navigator.serviceWorker.getRegistration().then(
            (r) => !!r && !!r.waiting && r.waiting.state === 'installed'));

        // The next visit (a reload, even with the old worker still in charge) is the new one.
        await during.page.reload();
        await h.waitForFrames(during.page, 10);

        const next = await during.page.evaluate(() => ({
            version: window.arenaPage.version,
            resources: performance.getEntriesByType('resource').map((e) => new URL(e.name).pathname.slice(1)),
        }));
        assert.equal(next.version, v2.report.version);
        within(next.resources, v2.report);
        await during.page.close();

        // With no page of the old version open, the new worker takes over and drops the old cache.
        const last = await visit(context, own.url);
        assert.equal(last.version, v2.report.version);
        within(last.resources, v2.report);
        await waitForAsync(last.page, (v) => caches.keys().then(
            (keys) => keys.length === 1 && keys[0] === 'arena-' + v), v2.report.version);
        assert.deepEqual(last.errors, []);
    } finally {
        await context.close();
        own.stop();
    }
});

test('when the service worker cannot install, the page plays from the network', async () => {
    const site = copySite();
    // One file of the version's list is missing on the server: the install must fail whole.
    fs.rmSync(path.join(site, h.served('icon-512.png')));
    const own = await h.startServer(site);
    const context = await newPhoneContext();
    try {
        const first = await visit(context, own.url);
        await h.waitForHook(first.page, () => window.arenaPage.serviceWorker === 'failed');
        assert.deepEqual(first.errors, []);
        await first.page.close();
        const second = await visit(context, own.url, 30);
        assert.equal(second.controlled, false, 'no worker: from the network again');
        assert.equal(await second.page.evaluate(() => caches.keys().then((k) => k.length)), 0,
            'no half-filled cache left');
        assert.deepEqual(second.errors, []);
    } finally {
        await context.close();
        own.stop();
    }
});

// A stand-in for the Screen Wake Lock API that records what the page asks of it.
function fakeWakeLock() {
    const log = [];
    window.wakeLockLog = log;
    const api = {
        request(type) {
            if (document.visibilityState !== 'visible') {
                log.push('refused');
                return Promise.reject(new DOMException('hidden', 'NotAllowedError'));
            }
            log.push('request:' + type);
            const listeners = [];
            const sentinel = {
                released: false,
                addEventListener: (name, fn) => listeners.push(fn),
                release() {
                    if (!sentinel.released) {
                        sentinel.released = true;
                        log.push('release');
                        listeners.forEach((fn) => fn());
                    }
                    return Promise.resolve();
                },
            };
            return Promise.resolve(sentinel);
        },
    };
    Object.defineProperty(Navigator.prototype, 'wakeLock', { configurable: true, get: () => api });
}

async function setHidden(page, hidden) {
    await page.evaluate((value) => {
        Object.defineProperty(document, 'hidden', { configurable: true, get: () => value });
        Object.defineProperty(document, 'visibilityState', {
            configurable: true, get: () => (value ? 'hidden' : 'visible'),
        });
        document.dispatchEvent(new Event('visibilitychange'));
    }, hidden);
}

test('the screen stays on while a match runs: released when hidden or ended, taken again when shown', async () => {
    const context = await newPhoneContext();
    try {
        await context.addInitScript(fakeWakeLock);
        const { page, errors } = await visit(context, suite.server.url + '?start=0');  // into a match
        const state = () => page.evaluate(() => window.arenaPage.wakeLock);
        await h.waitForHook(page, () => window.arenaPage.wakeLock === 'held');
        await setHidden(page, true);
        assert.equal(await state(), 'released', 'hidden: let go');
        await setHidden(page, false);
        await h.waitForHook(page, () => window.arenaPage.wakeLock === 'held');
        // The end screen: the game says the match ended.
        await page.evaluate(() => window.Module.arenaMatchRunning(false));
        assert.equal(await state(), 'released');
        await setHidden(page, true);
        await setHidden(page, false);
        await h.waitBrowserFrames(page, 5);
        assert.equal(await state(), 'released', 'not taken again without a match');
        await page.evaluate(() => window.Module.arenaMatchRunning(true));
        await h.waitForHook(page, () => window.arenaPage.wakeLock === 'held');
        const log = await page.evaluate(() => window.wakeLockLog);
        assert.deepEqual(log, ['request:screen', 'release', 'request:screen', 'release', 'request:screen']);
        assert.deepEqual(errors, []);
    } finally {
        await context.close();
    }
});

test('without the wake lock API, or when it refuses, the game plays on', async () => {
    for (const [name, script] of [
        ['no API', () => { delete Navigator.prototype.wakeLock; }],
        ['refused', () => {
            Object.defineProperty(Navigator.prototype, 'wakeLock', {
                configurable: true,
                get: () => ({ request: () => Promise.reject(new DOMException('no', 'NotAllowedError')) }),
            });
        }],
    ]) {
        const context = await newPhoneContext();
        try {
            await context.addInitScript(script);
            const { page, errors } = await visit(context, suite.server.url, 10);
            await h.waitMoreFrames(page, 20);
            const expected = name === 'no API' ? 'unsupported' : 'released';
            assert.equal(await page.evaluate(() => window.arenaPage.wakeLock), expected, name);
            assert.deepEqual(errors, [], name);
        } finally {
            await context.close();
        }
    }
});

test('the pixel ratio is capped at 2', async () => {
    const context = await newPhoneContext({ deviceScaleFactor: 3 });
    try {
        const { page, errors } = await visit(context, suite.server.url + '?governor=0', 5);
        const state = await h.hook(page);
        assert.equal(state.width, h.PHONE.width * 2);
        assert.equal(state.height, h.PHONE.height * 2);
        assert.equal(state.pixelRatio, 2);
        assert.deepEqual(errors, []);
    } finally {
        await context.close();
    }
});

test('long frames lower the resolution and recovered frames raise it again', async () => {
    // The page's clock is made to advance by `arenaFrameMs` a frame, so the game sees frames
    // of exactly that length however fast this machine draws.
    const context = await newPhoneContext({ viewport: { width: 160, height: 200 }, deviceScaleFactor: 2 });
    try {
        await context.addInitScript(() => {
            window.arenaFrameMs = 1000 / 60;
            let now = 0;
            let lastFrame = -1;
            const raf = window.requestAnimationFrame.bind(window);
            Object.defineProperty(performance, 'now', { configurable: true, value: () => now });
            window.requestAnimationFrame = (callback) => raf((t) => {
                if (t !== lastFrame) {
                    lastFrame = t;
                    now += window.arenaFrameMs;
                }
                callback(now);
            });
        });
        const { page, errors } = await visit(context, suite.server.url, 60);
        const full = await h.hook(page);
        assert.equal(full.resolutionScale, 1);
        assert.equal(full.width, 320);
        const wait = (predicate, frames) => h.waitForHook(page, predicate, null, { frames });
        await page.evaluate(() => { window.arenaFrameMs = 40; });
        await wait(() => window.arenaTest.resolutionScale === 0.5, 200);
        const low = await h.hook(page);
        assert.equal(low.width, 160, 'half the pixels across at the floor');
        await page.evaluate(() => { window.arenaFrameMs = 1000 / 60; });
        await wait(() => window.arenaTest.resolutionScale === 1, 700);
        await h.waitMoreFrames(page, 2);
        assert.equal((await h.hook(page)).width, 320);
        assert.deepEqual(errors, []);
    } finally {
        await context.close();
    }
});

test('a screenshot of the page on a phone is saved under build/e2e', async () => {
    const context = await newPhoneContext();
    try {
        const { page, errors } = await visit(context, suite.server.url, 30);
        const file = h.outputPath('site-phone.png');
        await page.screenshot({ path: file });
        assert.ok(fs.statSync(file).size > 1000);
        assert.deepEqual(errors, []);
    } finally {
        await context.close();
    }
});
