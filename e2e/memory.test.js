// The page over long play: quick matches back to back, each ended by a death and restarted
// from the end screen, with the JS heap (after a collection), the wasm memory, the C heap in
// use, the text cache and the live scene objects read on every end screen. Once warm (the text
// cache at its count of images, pools at their working size) the wasm memory, the scene, the C
// heap and the JS heap may not grow, and the page's event listeners and GL objects (counted in
// heap snapshots) are as many at the end as when warm; build/e2e/memory-figures.json keeps the
// readings and the slopes. Then the tab hidden for an hour and shown again: the game clock
// takes one clamped frame, never an hour of physics steps in a burst.
'use strict';

const { test: nodeTest } = require('node:test');
const assert = require('node:assert/strict');
const h = require('./helpers');

const test = (name, fn) => nodeTest(name, { timeout: 3 * 60 * 60 * 1000 }, fn);

// Computer cars start above the player's level and chase it: a match ends within seconds.
const QUICK = `?autodrive=0&${h.overlay('quickdeath')}&governor=0`;
// The longest a quick match may take to end, in seconds of game time.
const DEATH_WAIT = 120;
// Matches that warm the page up at the least: pools grow to their working size, the JIT
// settles. The page is warm once, besides, the text cache holds its most images and
// measurements: each match brings runs at sizes never drawn before (nameplates that scale),
// fewer a match on a machine that draws fewer frames, so the match that fills it depends on the
// machine.
const WARM = 10;
// Matches compared once warm (ARENA_MEMORY_MATCHES sets the whole run's length, for figures),
// and the most played waiting for the text cache to fill.
const COMPARED = Math.max(12, Number(process.env.ARENA_MEMORY_MATCHES || 30) - WARM);
const MOST = WARM + 40 + COMPARED;
// What the heaps' own noise may add between the warm matches and the last ones, in bytes.
// The JS heap's use after a full collection counts the code V8 compiles as the page's functions
// turn hot, which goes on long after the page is warm (seen: a kilobyte a match over twenty
// matches once warm, in steps of up to 40 KB): it is a guard against a large leak only. The
// objects of the JS heap (all but compiled code and the browser's own objects, from heap
// snapshots) are the close check: a leak of a kilobyte a match is far past their noise (seen:
// under a kilobyte over twenty matches). The C heap's in use varies with the effects still in
// flight on the end screen (seen: 40 KB from match to match).
const JS_HEAP_NOISE = 48 * 1024;
const JS_OBJECTS_NOISE = 4 * 1024;
// Matches after warm-up at which the objects' figure is read again, and the larger of the two
// taken: one-off objects may come a little after warm-up (seen: 9 KB after match 10 on a busy
// machine, where the same page usually has them by then). A leak of a kilobyte a match still
// shows over the COMPARED - SETTLING matches left.
const SETTLING = 2;
const C_NOISE = 8 * 1024;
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

// A figure grows with the matches when even its lowest value over the last third of the
// compared matches is above every value of their first third by more than `noise`: a sawtooth
// of collections and caches that fill and trim stays within it, a leak of a kilobyte a match
// does not.
function growth(samples, key) {
    const third = Math.floor(samples.length / 3);
    const early = samples.slice(0, third).map((s) => s[key]);
    const late = samples.slice(samples.length - third).map((s) => s[key]);
    return { earlyMost: Math.max(...early), lateLeast: Math.min(...late) };
}

// Least-squares slope of a figure over the matches, in its unit a match.
function slope(samples, key) {
    const n = samples.length;
    const mx = samples.reduce((a, s) => a + s.match, 0) / n;
    const my = samples.reduce((a, s) => a + s[key], 0) / n;
    let sxy = 0;
    let sxx = 0;
    for (const s of samples) {
        sxy += (s.match - mx) * (s[key] - my);
        sxx += (s.match - mx) ** 2;
    }
    return Math.round(sxy / sxx);
}

// A heap snapshot (taken after a collection): live objects of the page's own kinds (GL objects,
// audio nodes, elements and the listeners on them), and the bytes of the JS heap's objects,
// compiled code and the browser's own objects left out.
const KINDS = ['WebGLTexture', 'WebGLBuffer', 'WebGLVertexArrayObject', 'WebGLProgram',
    'AudioBufferSourceNode', 'GainNode', 'PannerNode', 'HTMLInputElement', 'HTMLDivElement',
    'V8EventListener', 'JSEventListener'];
// A few of a kind more at the end than when warm is no leak (sounds and effects in flight
// vary, the sound's voices step up to a new high); textures and the GL names given step up with
// the text cache's spare textures, as many as the most new runs a frame drew before the frame's
// end trimmed the cache (a new screen's first frame). One a match over the compared matches, or
// the tens of textures a match of a cache without a count, is past either.
const KIND_SLACK = 6;
const TEXTURE_SLACK = 32;
async function countKinds(cdp) {
    const chunks = [];
    const take = (e) => chunks.push(e.chunk);
    cdp.on('HeapProfiler.addHeapSnapshotChunk', take);
    await cdp.send('HeapProfiler.takeHeapSnapshot', { reportProgress: false });
    cdp.off('HeapProfiler.addHeapSnapshotChunk', take);
    const snapshot = JSON.parse(chunks.join(''));
    const meta = snapshot.snapshot.meta;
    const fields = meta.node_fields;
    const [nameAt, typeAt, sizeAt] = ['name', 'type', 'self_size'].map((f) => fields.indexOf(f));
    const types = meta.node_types[typeAt];
    const counts = new Map(KINDS.map((k) => [k, 0]));
    let objectBytes = 0;
    for (let i = 0; i < snapshot.nodes.length; i += fields.length) {
        const name = snapshot.strings[snapshot.nodes[i + nameAt]];
        if (counts.has(name)) {
            counts.set(name, counts.get(name) + 1);
        }
        if (!['code', 'native', 'synthetic'].includes(types[snapshot.nodes[i + typeAt]])) {
            objectBytes += snapshot.nodes[i + sizeAt];
        }
    }
    return { live: Object.fromEntries(counts), objectBytes };
}

// The event listeners on the page's window, document, canvas and visual viewport, by type.
async function countListeners(page, cdp) {
    const counts = {};
    for (const [target, expression] of [['window', 'window'], ['document', 'document'],
        ['canvas', 'Module.canvas'], ['visualViewport', 'window.visualViewport']]) {
        const { result } = await cdp.send('Runtime.evaluate', { expression });
        if (!result.objectId) {
            continue;
        }
        const { listeners } = await cdp.send('DOMDebugger.getEventListeners',
            { objectId: result.objectId });
        for (const l of listeners) {
            const key = `${target}:${l.type}`;
            counts[key] = (counts[key] || 0) + 1;
        }
        await cdp.send('Runtime.releaseObject', { objectId: result.objectId });
    }
    return counts;
}

test('long play: what lives in the page stays the same once warm', async () => {
    const { context, page, errors, cdp } = await openGame(QUICK);
    try {
        const samples = [];
        let warmAt = null;
        let atWarm = null;
        let settledObjectBytes = null;
        await waitForPanel(page, 'MainMenu');
        for (let match = 1; match <= MOST && (warmAt === null || match <= warmAt + COMPARED);
            ++match) {
            await tapAway(page, match === 1 ? 'play' : 'restart');
            await waitForPanel(page, 'IngameMenu');
            await waitForPanel(page, 'EndgameMenu', DEATH_WAIT);
            // Two collections: the first may leave what only its finalisers let go.
            await cdp.send('HeapProfiler.collectGarbage');
            await cdp.send('HeapProfiler.collectGarbage');
            const js = await cdp.send('Runtime.getHeapUsage');
            const s = await screens(page);
            const inPage = await page.evaluate(() => ({
                wasm: Module.HEAP8.length, glNames: GL.counter,
                waits: Object.keys(window.arenaWaits || {}).length,
            }));
            samples.push({
                match, jsHeapUsed: js.usedSize, wasmMemory: inPage.wasm, mallocInUse: s.heapUsed,
                textCacheBytes: s.textCacheBytes, textCacheImages: s.textCacheImages,
                textMeasures: s.textMeasures,
                sceneObjects: s.sceneObjects, glNamesGiven: inPage.glNames,
                testWaitsLeft: inPage.waits,
            });
            if (warmAt === null && match >= WARM && s.textCacheImages >= s.textCacheMostImages &&
                s.textMeasures >= s.textMostMeasures) {
                warmAt = match;
                atWarm = { ...await countKinds(cdp), listeners: await countListeners(page, cdp) };
            } else if (warmAt !== null && match === warmAt + SETTLING) {
                // The objects' figure to compare with: what is left once the last one-off
                // objects are made (a busy machine's JIT makes some of them after warm-up).
                const again = await countKinds(cdp);
                settledObjectBytes = Math.max(atWarm.objectBytes, again.objectBytes);
            }
        }
        const atEnd = { ...await countKinds(cdp), listeners: await countListeners(page, cdp) };
        figures.memoryByMatch = samples;
        assert.ok(warmAt !== null, `the text cache never filled in ${MOST} matches`);
        const warm = samples.slice(warmAt);
        figures.onceWarm = {
            warmAtMatch: warmAt, matches: warm.length,
            bytesPerMatch: Object.fromEntries(['jsHeapUsed', 'mallocInUse', 'wasmMemory']
                .map((k) => [k, slope(warm, k)])),
            glNamesPerMatch: slope(warm, 'glNamesGiven'),
            atWarm, settledObjectBytes, atEnd,
        };
        // The wasm memory comes back to the same figure. The scene's objects on the end screen
        // vary with the effects still in flight and step up when a pool meets a new high
        // (seen: 105 to 109); a leak of one a match puts several between the thirds compared.
        // The GL names given (the highest so far) step up with the spare textures of the text
        // cache; names made and deleted each match without reuse would add several a match.
        for (const [key, noise] of [['wasmMemory', 0], ['sceneObjects', 4],
            ['jsHeapUsed', JS_HEAP_NOISE], ['mallocInUse', C_NOISE],
            ['glNamesGiven', TEXTURE_SLACK]]) {
            const g = growth(warm, key);
            figures.onceWarm[`${key}Thirds`] = g;
            assert.ok(g.lateLeast <= g.earlyMost + noise,
                `${key} grows once warm (from match ${warmAt}): at least ${g.lateLeast} over ` +
                `the last matches, at most ${g.earlyMost} over the first`);
        }
        // The text cache keeps its budget.
        const budget = 24 * 1024 * 1024;
        assert.ok(samples.every((s) => s.textCacheBytes <= budget), 'the text cache keeps its budget');
        for (const kind of KINDS) {
            const slack = kind === 'WebGLTexture' ? TEXTURE_SLACK : KIND_SLACK;
            assert.ok(atEnd.live[kind] <= atWarm.live[kind] + slack,
                `${kind}: ${atEnd.live[kind]} live at the end, ${atWarm.live[kind]} when warm`);
        }
        assert.ok(atEnd.objectBytes <= settledObjectBytes + JS_OBJECTS_NOISE,
            `the JS heap's objects: ${atEnd.objectBytes} bytes at the end, ` +
            `${settledObjectBytes} when warm and settled (${atWarm.objectBytes} when warm)`);
        assert.deepEqual(atEnd.listeners, atWarm.listeners, 'event listeners');
        assert.ok(samples.every((s) => s.testWaitsLeft === 0), 'the waits leave nothing behind');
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
