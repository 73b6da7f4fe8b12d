// Shared pieces of the browser tests: the static server over the web build, headless Chromium
// with WebGL through SwiftShader, touch input and the page's test hook.
'use strict';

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
// the phone's screen in a few hundred milliseconds, and the first page load compiles the wasm:
// every wait is for a condition, and its limit only says when to give up.
const LIMITS = {
    load: 120000,         // navigation, the bundle's download and the first frames
    wait: 60000,          // any other page condition
    perFrame: 1500,       // added per frame waited for
    server: 30000,        // the static server's start
};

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
async function openPhonePage(browser, url) {
    const context = await browser.newContext({
        viewport: { width: PHONE.width, height: PHONE.height },
        deviceScaleFactor: PHONE.deviceScaleFactor,
        isMobile: true,
        hasTouch: true,
    });
    context.setDefaultTimeout(LIMITS.wait);
    context.setDefaultNavigationTimeout(LIMITS.load);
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

// Resolves once the game drew `count` frames (the hook reports them); the limit covers the
// page's start and a slow frame for each one.
async function waitForFrames(page, count) {
    await page.waitForFunction((n) => window.arenaTest && window.arenaTest.frames >= n, count,
        { timeout: LIMITS.load + count * LIMITS.perFrame, polling: 50 });
}

// Waits for `count` more frames than now.
async function waitMoreFrames(page, count) {
    const now = await page.evaluate(() => window.arenaTest.frames);
    await page.waitForFunction((n) => window.arenaTest.frames >= n, now + count,
        { timeout: LIMITS.wait + count * LIMITS.perFrame, polling: 50 });
}

// Waits until `predicate(arg)`, a function run in the page, holds.
async function waitForHook(page, predicate, arg) {
    await page.waitForFunction(predicate, arg, { timeout: LIMITS.wait, polling: 50 });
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

module.exports = {
    PHONE, LIMITS, SITE, ROOT, requireSite, siteReport, served, startServer, launchBrowser, openPhonePage, waitForFrames,
    waitMoreFrames, waitForHook, waitBrowserFrames, hook, distance, touchDrag, bundleSizes, outputPath,
};
