// The page over long play: thirty quick matches back to back, each ended by a death and
// restarted from the end screen, with the JS heap (after a collection), the wasm memory, the
// C heap in use, the text cache and the live scene objects read on every end screen; once warm
// the scene and the wasm memory may not grow, the text cache keeps its budget and the heaps
// their creep below the figure seen before (build/e2e/memory-figures.json keeps them all). Then the tab hidden for an hour and shown again: the game
// clock takes one clamped frame, never an hour of physics steps in a burst.
'use strict';

const { test: nodeTest } = require('node:test');
const assert = require('node:assert/strict');
const h = require('./helpers');

const test = (name, fn) => nodeTest(name, { timeout: 60 * 60 * 1000 }, fn);

// Computer cars start above the player's level and chase it: a match ends within seconds.
const QUICK = `?autodrive=0&${h.overlay('quickdeath')}&governor=0`;
// The longest a quick match may take to end, in seconds of game time.
const DEATH_WAIT = 120;
const MATCHES = 30;
// Matches that warm the page up: caches fill, pools grow to their working size, the JIT settles.
const WARM = 10;
// The longest game time one frame may add (the engine clamps a frame to a third of a second).
const LONGEST_FRAME_S = 1 / 3;

const suite = h.browserSuite('memory-figures.json');
const figures = suite.figures;

// The page with its screens published every frame, and a clock the test can move forward:
// performance.now() plus an offset (the game reads its time from it).
async function openGame(query) {
    const opened = await h.openPhonePage(suite.browser, suite.server.url + query, {
        init: () => {
            window.arenaScreensWanted = true;
            const now = performance.now.bind(performance);
            let offset = 0;
            performance.now = () => now() + offset;
            window.arenaTestAdvanceClock = (ms) => { offset += ms; };
        },
    });
    await h.waitForFrames(opened.page, 5);
    return opened;
}

const { screens, waitForPanel, tapAway } = h;

// A figure grows with the matches when even its lowest value over the last third of the run is
// above every value of the warm matches' middle third: a sawtooth of collections and caches
// that fill and trim stays within it, a leak of a few kilobytes a match does not.
function growth(samples, key) {
    const warm = samples.slice(WARM);
    const third = Math.floor(warm.length / 3);
    const early = warm.slice(0, third).map((s) => s[key]);
    const late = warm.slice(warm.length - third).map((s) => s[key]);
    return { earlyMost: Math.max(...early), lateLeast: Math.min(...late) };
}

test('thirty matches: what lives in the page stays bounded once warm', async () => {
    const { context, page, errors, cdp } = await openGame(QUICK);
    try {
        const samples = [];
        await waitForPanel(page, 'MainMenu');
        for (let match = 1; match <= MATCHES; ++match) {
            await tapAway(page, match === 1 ? 'play' : 'restart');
            await waitForPanel(page, 'IngameMenu');
            await waitForPanel(page, 'EndgameMenu', DEATH_WAIT);
            await cdp.send('HeapProfiler.collectGarbage');
            const js = await cdp.send('Runtime.getHeapUsage');
            const s = await screens(page);
            const wasm = await page.evaluate(() => Module.HEAP8.length);
            samples.push({
                match, jsHeapUsed: js.usedSize, wasmMemory: wasm, mallocInUse: s.heapUsed,
                textCacheBytes: s.textCacheBytes, sceneObjects: s.sceneObjects,
            });
        }
        figures.memoryOverThirtyMatches = samples;
        // The wasm memory comes back to the same figure. The scene's objects on the end screen
        // vary with the effects still in flight and step up when a pool meets a new high
        // (seen: 105 to 109); a leak of one a match puts eight between the two thirds compared.
        const span = `matches ${WARM + 1} to ${WARM + Math.floor((MATCHES - WARM) / 3)}`;
        for (const [key, slack] of [['wasmMemory', 0], ['sceneObjects', 4]]) {
            const g = growth(samples, key);
            figures[`${key}Growth`] = g;
            assert.ok(g.lateLeast <= g.earlyMost + slack,
                `${key} grows once warm: at least ${g.lateLeast} over the last matches, ` +
                `at most ${g.earlyMost} over ${span}`);
        }
        // The text cache keeps new texts (each match's times and numbers) up to its budget.
        const budget = 24 * 1024 * 1024;
        assert.ok(samples.every((s) => s.textCacheBytes <= budget), 'the text cache keeps its budget');
        // The JS heap and the C heap in use still creep up by a few kilobytes a match (caches
        // and logs that fill to their caps, and more not yet found); the figures are kept, and
        // a creep past the 16 KB a match seen before is a regression.
        for (const key of ['jsHeapUsed', 'mallocInUse']) {
            const warm = samples.slice(WARM);
            const perMatch = (warm[warm.length - 1][key] - warm[0][key]) / (warm.length - 1);
            figures[`${key}PerMatchOnceWarm`] = Math.round(perMatch);
            assert.ok(perMatch < 16 * 1024, `${key} grows ${Math.round(perMatch)} bytes a match once warm`);
        }
        assert.deepEqual(errors, [], 'console errors');
    } finally {
        await context.close();
    }
});

// Game time added over `frames` drawn frames from now.
async function gameTimeOver(page, frames) {
    const before = (await screens(page)).gameTime;
    await h.waitMoreFrames(page, frames);
    return (await screens(page)).gameTime - before;
}

test('an hour away: the clock catches up by one clamped frame, hidden or not', async () => {
    const { context, page, errors } = await openGame(QUICK);
    try {
        await waitForPanel(page, 'MainMenu');
        await tapAway(page, 'play');
        await waitForPanel(page, 'IngameMenu');
        const hour = 3600 * 1000;
        // Hidden: the loop pauses, and the time away is no game time at all.
        await page.evaluate(() => {
            let hidden = false;
            Object.defineProperty(document, 'hidden', { configurable: true, get: () => hidden });
            Object.defineProperty(document, 'visibilityState', {
                configurable: true, get: () => (hidden ? 'hidden' : 'visible'),
            });
            window.arenaTestHide = (on) => {
                hidden = on;
                document.dispatchEvent(new Event('visibilitychange'));
            };
        });
        await page.evaluate(() => window.arenaTestHide(true));
        await h.waitForHook(page, () => window.arenaTest.paused === 1);
        await page.evaluate((ms) => window.arenaTestAdvanceClock(ms), hour);
        await page.evaluate(() => window.arenaTestHide(false));
        const shown = await gameTimeOver(page, 3);
        // A page that never heard it was hidden (a browser that only stopped its frames): the
        // next frame is an hour long, and the engine takes a third of a second of it.
        await page.evaluate((ms) => window.arenaTestAdvanceClock(ms), hour);
        const stalled = await gameTimeOver(page, 3);
        figures.hourAway = { shownGameSeconds: shown, stalledGameSeconds: stalled };
        assert.ok(shown <= 3 * LONGEST_FRAME_S, `after being hidden, 3 frames added ${shown} s`);
        assert.ok(stalled <= 3 * LONGEST_FRAME_S, `after a stalled hour, 3 frames added ${stalled} s`);
        assert.ok(stalled > 0, 'the game goes on');
        assert.deepEqual(errors, [], 'console errors');
    } finally {
        await context.close();
    }
});
