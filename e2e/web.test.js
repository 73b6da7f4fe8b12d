// The phone browser build in headless Chromium: loading, the first frame, touch input, pausing
// while hidden, a screenshot under build/e2e, and the figures the build is judged by.
'use strict';

const { test: nodeTest } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const h = require('./helpers');

// A test that hangs fails after this long, rather than holding up the run.
const test = (name, fn) => nodeTest(name, { timeout: 10 * 60 * 1000 }, fn);

const suite = h.browserSuite('figures.json');
const figures = suite.figures;

// Tests that check the drawing buffer's exact size or touch the game turn the frame-time
// governor off: this machine's software GPU draws the phone's screen slowly enough for it to
// step in, and a step resizes the drawing buffer between a touch and the frame that takes it.
test('the page loads and draws a first frame that is not blank', async () => {
    const { context, page, errors } = await h.openPhonePage(suite.browser, suite.server.url + '?governor=0');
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
        figures.startMs = Math.round(state.mainMs);
        figures.firstFrameMs = Math.round(state.firstFrameMs);
    } finally {
        await context.close();
    }
});

test('an overlay the settings reader refuses stops the page with its failure message', async () => {
    const cases = [
        ['an unknown field', { spawnShield: 0 }, 'settings.spawnShield: unknown field'],
        ['a value against its rule', { gearSpawnRate: 0 }, 'settings.gearSpawnRate: must be at least'],
        ['text that is not JSON', 'spawnShieldTime=0', 'not valid JSON'],
    ];
    for (const [what, fields, line] of cases) {
        const text = typeof fields === 'string' ? fields : JSON.stringify(fields);
        const { context, page, errors } = await h.openPhonePage(suite.browser,
            suite.server.url + '?overlay=' + encodeURIComponent(text));
        try {
            await page.waitForFunction(
                () => document.getElementById('loading').classList.contains('error'),
                null, { timeout: h.LIMITS.load, polling: 100 });
            const shown = await page.$eval('#loading-text', (el) => el.textContent);
            assert.equal(shown, "The page's settings overlay could not be read.", what);
            assert.ok(errors.some((e) => e.includes(line)), `${what}: the reader's line in ${errors}`);
            assert.equal((await h.hook(page)).frames, 0, `${what}: no frame drawn`);
        } finally {
            await context.close();
        }
    }
});

test('the loading bar follows the download', async () => {
    const context = await suite.browser.newContext({
        viewport: { width: h.PHONE.width, height: h.PHONE.height }, isMobile: true, hasTouch: true,
    });
    try {
        context.setDefaultTimeout(h.LIMITS.wait);
        context.setDefaultNavigationTimeout(h.LIMITS.load);
        const page = await context.newPage();
        // Every value the bar shows, recorded in the page as it changes.
        await page.addInitScript(() => {
            window.arenaProgress = [];
            new MutationObserver((records) => {
                for (const r of records) {
                    if (r.target.id === 'loading') {
                        const value = r.target.getAttribute('aria-valuenow') || 0;
                        window.arenaProgress.push(Number(value));
                    }
                }
            }).observe(document,
                { subtree: true, attributes: true, attributeFilter: ['aria-valuenow'] });
        });
        const cdp = await context.newCDPSession(page);
        // About 1 MB/s, so the bundle takes a couple of seconds.
        await cdp.send('Network.enable');
        await cdp.send('Network.emulateNetworkConditions', {
            offline: false, latency: 20, downloadThroughput: 1024 * 1024, uploadThroughput: 1024 * 1024,
        });
        await page.goto(suite.server.url);
        await page.waitForFunction(
            () => document.getElementById('loading').classList.contains('done'),
            null, { timeout: h.LIMITS.load, polling: 100 });
        const seen = await page.evaluate(() => window.arenaProgress);
        assert.ok(seen.some((v) => v > 0 && v < 100), `progress seen: ${seen.join(' ')}`);
        assert.deepEqual(seen, [...seen].sort((a, b) => a - b), 'progress never goes back');
    } finally {
        await context.close();
    }
});

test('the page serves a manifest with icons and a viewport without zoom', async () => {
    const { context, page } = await h.openPhonePage(suite.browser, suite.server.url);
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
        const wasm = await page.request.get(suite.server.url + h.served('game.wasm'));
        assert.equal(wasm.headers()['content-type'], 'application/wasm');
        const touchAction = await page.$eval('#canvas', (el) => getComputedStyle(el).touchAction);
        assert.equal(touchAction, 'none');
    } finally {
        await context.close();
    }
});

test('the loop pauses while the page is hidden and resumes when shown', async () => {
    const { context, page, errors } = await h.openPhonePage(suite.browser, suite.server.url);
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
        // The browser keeps animating (the page is only marked hidden): the game would have
        // drawn in these frames had it not paused.
        await h.waitBrowserFrames(page, 10);
        assert.equal((await h.hook(page)).frames, hiddenAt.frames, 'no frames while hidden');
        await setHidden(false);
        assert.equal((await h.hook(page)).paused, 0);
        await h.waitMoreFrames(page, 5);
        assert.deepEqual(errors, [], 'console errors');
    } finally {
        await context.close();
    }
});

test('a GPU context lost in the middle of a match comes back with the match going on', async () => {
    // A match without computer cars, the player's car driving on its own, 1/60 s of game time
    // a frame (it is far from the walls throughout the second or so this takes).
    const { context, page, errors } = await h.openPhonePage(suite.browser,
        suite.server.url + '?start=0&ai=0&fixed=1&governor=0');
    let loads = 0;
    page.on('load', () => ++loads);
    try {
        await h.waitForFrames(page, 5);
        await h.waitForGame(page, () => window.arenaTest.time > 0.5, null, 10);
        // Set before the loss: a reload of the page would drop it.
        await page.evaluate(() => { window.arenaSameVisit = true; });
        const before = await h.hook(page);
        assert.ok(before.sampleColours >= 3, 'the first frame was drawn');
        const textBefore = await page.evaluate(() => window.arenaText.rasterizations);
        await page.evaluate(() => {
            const canvas = document.getElementById('canvas');
            window.arenaLoseContext = canvas.getContext('webgl2').getExtension('WEBGL_lose_context');
            window.arenaLoseContext.loseContext();
        });
        await h.waitForHook(page, () => window.arenaTest.gpuLost === 1);
        // The game plays on while the context is away.
        const lost = await h.hook(page);
        await h.waitMoreFrames(page, 10);
        const during = await h.hook(page);
        assert.ok(during.time > lost.time, 'the game clock runs while the context is lost');
        await page.evaluate(() => window.arenaLoseContext.restoreContext());
        await h.waitForHook(page, () => window.arenaTest.gpuRestores === 1 &&
            window.arenaTest.gpuLost === 0);
        await h.waitMoreFrames(page, 10);
        const after = await h.hook(page);
        assert.equal(await page.evaluate(() => window.arenaSameVisit), true, 'no reload');
        assert.equal(loads, 0, 'no page load');
        assert.ok(after.time > during.time && after.time > before.time + 0.1,
            `the same match's clock goes on: ${before.time} s, then ${after.time} s`);
        assert.ok(after.frames >= during.frames + 10, 'frames drawn after the restore');
        assert.ok(h.distance(before, after) > 0.5, 'the car drove on from where it was: ' +
            `${JSON.stringify([before.carX, before.carZ, after.carX, after.carZ])}`);
        // Drawn again: the first frame after the restore, sampled, is not blank, and the text
        // images were made again.
        assert.ok(after.sampleColours >= 3, `${after.sampleColours} colours after the restore`);
        assert.ok(after.sampleLumaMax - after.sampleLumaMin > 0.1, 'contrast after the restore');
        const textAfter = await page.evaluate(() => window.arenaText.rasterizations);
        assert.ok(textAfter > textBefore, 'labels drawn again');
        await page.screenshot({ path: h.outputPath('after-context-restore.png') });
        assert.deepEqual(errors, [], 'console errors');
    } finally {
        await context.close();
    }
});

test('a touch drag on the joystick steers the car', async () => {
    // A match without computer cars; the player's car drives straight ahead on its own, 1/60 s
    // of game time a frame (the waits count frames).
    const { context, page, errors, cdp } = await h.openPhonePage(suite.browser,
        suite.server.url + '?start=0&ai=0&fixed=1&governor=0');
    try {
        await h.waitForFrames(page, 20);
        const before = await h.hook(page);
        await h.waitMoreFrames(page, 10);
        const ahead = await h.hook(page);
        // It starts facing the middle of the arena and keeps its heading untouched (by the
        // time the page has drawn, a slow machine may have driven it to the far wall).
        assert.ok(Math.abs(ahead.carHeading - before.carHeading) < 0.5, 'straight ahead before the drag');
        assert.ok(h.distance(before, ahead) > 0.1, 'driving before the drag');
        // The stick sits where the thumb lands in the lower part of the screen; push it right.
        const from = { x: h.PHONE.width * 0.3, y: h.PHONE.height * 0.8 };
        await h.touchDrag(page, cdp, from, { x: from.x + 90, y: from.y }, { holdFrames: 60 });
        const after = await h.hook(page);
        const turn = ((after.carHeading - 90 + 540) % 360) - 180;
        assert.ok(Math.abs(turn) < 15, `the car turned right: heading ${after.carHeading.toFixed(1)}`);
        // The request made on the first touchend settles asynchronously.
        await h.waitForHook(page, () => !!document.fullscreenElement);
        assert.deepEqual(errors, [], 'console errors');
    } finally {
        await context.close();
    }
});

test('a tap on the main menu\'s Play button is received', async () => {
    const { context, page, errors } = await h.openPhonePage(suite.browser,
        suite.server.url + '?autodrive=0&governor=0');
    try {
        await h.waitForFrames(page, 5);
        await h.waitForHook(page, () => window.arenaTest.buttonReady === 1);
        const { buttonX, buttonY, clicks } = await h.hook(page);
        assert.ok(buttonX > 0 && buttonX < h.PHONE.width && buttonY > 0 && buttonY < h.PHONE.height,
            `button on screen at ${buttonX}, ${buttonY}`);
        await page.touchscreen.tap(buttonX, buttonY);
        await h.waitForHook(page, (n) => window.arenaTest.clicks >= n, clicks + 1);
        await h.waitMoreFrames(page, 5);
        assert.equal((await h.hook(page)).clicks, clicks + 1, 'one tap, one click');
        assert.deepEqual(errors, [], 'console errors');
    } finally {
        await context.close();
    }
});

test('two fingers at once: steering with the joystick while tapping the dash button', async () => {
    // In a match without computer cars, 1/60 s of game time a frame; the dash button takes
    // taps once the gauge is full.
    const { context, page, errors, cdp } = await h.openPhonePage(suite.browser,
        suite.server.url + '?start=0&ai=0&fixed=1&governor=0');
    try {
        await h.waitForFrames(page, 5);
        await h.waitForGame(page, () => window.arenaTest.buttonReady === 1, null, 30);
        const { buttonX, buttonY, clicks, carX, carZ } = await h.hook(page);
        // By the time the gauge is full the car has driven across the middle to a wall: the
        // stick turns it back towards the middle (screen right is world +x, screen up +z).
        const away = Math.hypot(carX, carZ) || 1;
        const push = { x: -carX / away * 12, y: carZ / away * 12 };
        const stick = { x: h.PHONE.width * 0.5, y: h.PHONE.height * 0.75, id: 1 };
        const button = { x: buttonX, y: buttonY, id: 2 };
        const touches = (...points) => points.map((p) => ({ ...p, radiusX: 4, radiusY: 4, force: 1 }));
        // touchStart and touchMove list every finger down; touchEnd lists the ones that lift.
        const send = (type, ...points) =>
            cdp.send('Input.dispatchTouchEvent', { type, touchPoints: touches(...points) });
        await send('touchStart', stick);
        for (let i = 1; i <= 6; ++i) {
            await send('touchMove', { ...stick, x: stick.x + push.x * i, y: stick.y + push.y * i });
            await h.waitMoreFrames(page, 1);
        }
        const held = { ...stick, x: stick.x + push.x * 6, y: stick.y + push.y * 6 };
        const start = await h.hook(page);
        await send('touchStart', held, button);
        await h.waitMoreFrames(page, 3);
        await send('touchEnd', button);  // the button's finger lifts, the stick's stays
        await h.waitMoreFrames(page, 40);
        const during = await h.hook(page);
        await send('touchEnd', held);
        assert.equal(during.clicks, clicks + 1, 'the button took its finger');
        assert.equal(during.touches, 1, 'the stick still holds its finger');
        assert.ok(h.distance(start, during) > 1, 'the car kept driving on the other finger');
        assert.deepEqual(errors, [], 'console errors');
    } finally {
        await context.close();
    }
});

test('the name field is edited through a real HTML input', async () => {
    const { context, page, errors } = await h.openPhonePage(suite.browser,
        suite.server.url + '?autodrive=0&field=1&governor=0');
    try {
        await h.waitForFrames(page, 10);
        // An input element lies over the field (see-through until editing starts); a tap on the
        // field lands on it, as on a phone, where that opens the keyboard.
        const box = await page.$eval('input.arena-text', (el) => {
            const r = el.getBoundingClientRect();
            return { x: r.x + r.width / 2, y: r.y + r.height / 2, opacity: getComputedStyle(el).opacity };
        });
        assert.equal(box.opacity, '0');
        await page.touchscreen.tap(box.x, box.y);
        await h.waitForHook(page, () => document.activeElement.className === 'arena-text editing');
        await page.keyboard.type('Zoë Räcer');
        await page.keyboard.press('Backspace');
        await page.keyboard.press('Enter');
        await h.waitForHook(page, () => window.arenaTest.fieldEdits >= 1);
        await h.waitMoreFrames(page, 3);
        const state = await h.hook(page);
        assert.equal(state.fieldEdits, 1, 'one end-of-edit event');
        assert.equal(state.fieldText, 'Zoë Räce'.length, 'typed text, Backspace applied');
        assert.equal(await page.evaluate(() => document.activeElement.tagName), 'BODY');
        assert.deepEqual(errors, [], 'console errors');
    } finally {
        await context.close();
    }
});

test('screenshots of the running game in portrait and landscape are saved under build/e2e', async () => {
    const { context, page, errors } = await h.openPhonePage(suite.browser, suite.server.url + '?start=0&governor=0');
    try {
        await h.waitForFrames(page, 30);
        const portrait = h.outputPath('phone-portrait.png');
        await page.screenshot({ path: portrait });
        assert.ok(fs.statSync(portrait).size > 1000, 'portrait screenshot written');
        // Turning the phone: the drawing buffer follows the new box at the same density.
        await page.setViewportSize({ width: h.PHONE.height, height: h.PHONE.width });
        await h.waitForHook(page, (w) => window.arenaTest.width === w,
            h.PHONE.height * h.PHONE.deviceScaleFactor);
        await h.waitMoreFrames(page, 30);
        const state = await h.hook(page);
        assert.equal(state.width, h.PHONE.height * h.PHONE.deviceScaleFactor);
        assert.equal(state.height, h.PHONE.width * h.PHONE.deviceScaleFactor);
        const landscape = h.outputPath('phone-landscape.png');
        await page.screenshot({ path: landscape });
        assert.ok(fs.statSync(landscape).size > 1000, 'landscape screenshot written');
        assert.deepEqual(errors, [], 'console errors');
    } finally {
        await context.close();
    }
});

// Frame time of the running scene: CPU time inside the frame function (simulation, UI and GL
// command submission) and the wall time between drawn frames (bounded below by the display's
// 60 Hz; above it when the GPU process, SwiftShader here, cannot keep up).
async function measureFrames(query, seconds) {
    const { context, page, errors } = await h.openPhonePage(suite.browser, suite.server.url + query);
    try {
        await h.waitForFrames(page, 60);
        const read = () => page.evaluate(() => ({
            now: performance.now(), frames: window.arenaTest.frames, cpu: window.arenaTest.frameCpuMs,
        }));
        const a = await read();
        // At least `seconds` of wall time and 30 frames, however slow the machine draws.
        await h.waitInPage(page, ({ frames, until }) =>
            window.arenaTest.frames >= frames && performance.now() >= until,
        { frames: a.frames + 30, until: a.now + seconds * 1000 });
        const b = await read();
        assert.deepEqual(errors, [], 'console errors');
        const frames = b.frames - a.frames;
        assert.ok(frames > 0, 'frames were drawn');
        return {
            frames,
            cpuMs: +((b.cpu - a.cpu) / frames).toFixed(2),
            intervalMs: +((b.now - a.now) / frames).toFixed(2),
        };
    } finally {
        await context.close();
    }
}

test('frame time of a match and of a match with 2,000 gears', async () => {
    // At the full pixel ratio, comparable from build to build (the governor would step down).
    figures.frameDefault = await measureFrames('?start=0&governor=0', 3);
    figures.frame2000Gears = await measureFrames('?start=0&gears=2000&governor=0', 3);
});

// The spread of 3,600 frames' CPU time from the start of a match with 15 computer cars (the
// player's car drives itself, a fixed game step per frame, the governor off): the main
// thread's own time in each animation frame callback, from the browser's trace (its thread
// clock, so a busy machine's waits are not counted), as 50th, 95th and 99th percentiles and
// the worst, in milliseconds. A figure only: hitches show in the last two.
async function frameCpuSpread(query, count) {
    const { context, page, errors, cdp } = await h.openPhonePage(suite.browser, suite.server.url + query);
    try {
        await h.waitForFrames(page, 2);
        const times = [];
        cdp.on('Tracing.dataCollected', ({ value }) => {
            for (const e of value) {
                if (e.name === 'FireAnimationFrame' && e.ph === 'X' && e.tdur !== undefined) {
                    times.push(e.tdur / 1000);
                }
            }
        });
        const complete = new Promise((resolve) => cdp.once('Tracing.tracingComplete', resolve));
        await cdp.send('Tracing.start', { categories: 'devtools.timeline', transferMode: 'ReportEvents' });
        const from = await page.evaluate(() => window.arenaTest.frames);
        await h.waitInPage(page, (n) => window.arenaTest.frames >= n, from + count);
        await cdp.send('Tracing.end');
        await complete;
        assert.deepEqual(errors, [], 'console errors');
        assert.ok(times.length > 0, 'the trace holds the frames');
        const measured = times.slice(0, count);
        // Where the slow frames fall (frames from the first measured one): a hitch's cause
        // shows in which frame it comes.
        const slowAt = measured.flatMap((t, i) => (t > 8 ? [i] : []));
        const worstAt = measured.indexOf(Math.max(...measured));
        const sorted = measured.slice().sort((a, b) => a - b);
        const at = (q) => +sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))].toFixed(2);
        return {
            frames: sorted.length,
            p50: at(0.5),
            p95: at(0.95),
            p99: at(0.99),
            worst: +sorted[sorted.length - 1].toFixed(2),
            over8ms: slowAt.length,
            worstAt,
            over8msAt: slowAt.slice(0, 20),
        };
    } finally {
        await context.close();
    }
}

// 3,600 frames take minutes of wall time on a busy machine with a software GPU.
nodeTest('frame CPU time spread of 3,600 frames of a match with 15 computer cars', { timeout: 40 * 60 * 1000 }, async () => {
    figures.frameCpuSpread15Cars = await frameCpuSpread(
        '?start=0&ai=15&autodrive=1&governor=0&fixed=1', 3600);
});

test('bundle sizes', () => {
    figures.bundle = h.bundleSizes();
    const { total } = figures.bundle;
    assert.ok(total.gzip < 2 * 1024 * 1024, `site ${total.gzip} bytes gzip`);
});
