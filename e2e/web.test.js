// The phone browser build in headless Chromium: loading, the first frame, touch input, pausing
// while hidden, a screenshot under build/e2e, and the figures the build is judged by.
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const h = require('./helpers');

let server;
let browser;
const figures = {};

before(async () => {
    h.requireSite();
    server = await h.startServer();
    browser = await h.launchBrowser();
});

after(async () => {
    if (browser) {
        await browser.close();
    }
    if (server) {
        server.stop();
    }
    if (Object.keys(figures).length > 0) {
        fs.writeFileSync(h.outputPath('figures.json'), JSON.stringify(figures, null, 2) + '\n');
        console.log('figures: ' + JSON.stringify(figures, null, 2));
    }
});

test('the page loads and draws a first frame that is not blank', async () => {
    const { context, page, errors } = await h.openPhonePage(browser, server.url);
    try {
        await h.waitForFrames(page, 10);
        const state = await h.hook(page);
        assert.deepEqual(errors, [], 'console errors');
        assert.equal(state.width, h.PHONE.width * h.PHONE.deviceScaleFactor, 'drawing buffer width');
        assert.equal(state.height, h.PHONE.height * h.PHONE.deviceScaleFactor, 'drawing buffer height');
        assert.ok(state.sampleColours >= 3, `first frame has ${state.sampleColours} colours`);
        assert.ok(state.sampleLumaMax - state.sampleLumaMin > 0.1, 'first frame has contrast');
        const loading = await page.$eval('#loading', (el) => el.classList.contains('done'));
        assert.ok(loading, 'loading screen hidden after the first frame');
        figures.firstFrameMs = Math.round(state.firstFrameMs);
    } finally {
        await context.close();
    }
});

test('the page serves a manifest with icons and a viewport without zoom', async () => {
    const { context, page } = await h.openPhonePage(browser, server.url);
    try {
        const viewport = await page.$eval('meta[name=viewport]', (el) => el.content);
        assert.match(viewport, /user-scalable=no/);
        assert.match(viewport, /maximum-scale=1/);
        const manifestUrl = await page.$eval('link[rel=manifest]', (el) => el.href);
        const manifest = await (await page.request.get(manifestUrl)).json();
        assert.equal(manifest.display, 'fullscreen');
        for (const icon of manifest.icons) {
            const response = await page.request.get(new URL(icon.src, manifestUrl).href);
            assert.equal(response.status(), 200, icon.src);
            assert.equal(response.headers()['content-type'], icon.type, icon.src);
        }
        const wasm = await page.request.get(server.url + 'game.wasm');
        assert.equal(wasm.headers()['content-type'], 'application/wasm');
        const touchAction = await page.$eval('#canvas', (el) => getComputedStyle(el).touchAction);
        assert.equal(touchAction, 'none');
    } finally {
        await context.close();
    }
});

test('the loop pauses while the page is hidden and resumes when shown', async () => {
    const { context, page, errors } = await h.openPhonePage(browser, server.url);
    try {
        await h.waitForFrames(page, 5);
        const setHidden = (hidden) => page.evaluate((value) => {
            Object.defineProperty(document, 'hidden', { configurable: true, get: () => value });
            Object.defineProperty(document, 'visibilityState', {
                configurable: true, get: () => (value ? 'hidden' : 'visible'),
            });
            document.dispatchEvent(new Event('visibilitychange'));
        }, hidden);
        await setHidden(true);
        const hiddenAt = await h.hook(page);
        assert.equal(hiddenAt.paused, 1);
        await page.waitForTimeout(500);
        assert.equal((await h.hook(page)).frames, hiddenAt.frames, 'no frames while hidden');
        await setHidden(false);
        await h.waitForFrames(page, hiddenAt.frames + 5);
        assert.equal((await h.hook(page)).paused, 0);
        assert.deepEqual(errors, [], 'console errors');
    } finally {
        await context.close();
    }
});

test('a screenshot of the running game is saved under build/e2e', async () => {
    const { context, page, errors } = await h.openPhonePage(browser, server.url);
    try {
        await h.waitForFrames(page, 30);
        const file = h.outputPath('phone-portrait.png');
        await page.screenshot({ path: file });
        assert.ok(fs.statSync(file).size > 1000, 'screenshot written');
        assert.deepEqual(errors, [], 'console errors');
    } finally {
        await context.close();
    }
});

test('bundle sizes', () => {
    const sizes = h.bundleSizes();
    const total = { raw: 0, gzip: 0 };
    for (const file of ['game.wasm', 'game.js', 'game.data']) {
        if (sizes[file]) {
            total.raw += sizes[file].raw;
            total.gzip += sizes[file].gzip;
        }
    }
    figures.bundle = { ...sizes, total };
    assert.ok(total.gzip < 2 * 1024 * 1024, `bundle ${total.gzip} bytes gzip`);
});
