// Text in the browser build: the page's own fonts draw every label (the page ships no font
// file), names in many scripts come out with ink and right-to-left runs in the order the
// browser's own layout gives them, a canvas element stands in where OffscreenCanvas is missing,
// and the figures of the text work: steady frames draw no new text; frames that change ten
// numbers, the CPU time of their text work.
'use strict';

const { test: nodeTest } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const h = require('./helpers');

// A test that hangs fails after this long, rather than holding up the run (a busy machine
// takes many minutes for the 1,200 frames below).
const test = (name, fn) => nodeTest(name, { timeout: 30 * 60 * 1000 }, fn);

// The sample of nameplates, with the car standing still so that only the sample's own
// changes (ten numbers every 60 frames) draw new text, at a fixed resolution: the frame-time
// governor would lower it on a busy machine, and every label would be drawn again at its new
// size (the test of that comes last).
const SAMPLE = '?names=1&autodrive=0&governor=0';

const suite = h.browserSuite('text-figures.json');
const figures = suite.figures;

// Opens the sample with the game's images kept for inspection.
async function openSample(query, initScript) {
    const context = await suite.browser.newContext({
        viewport: { width: h.PHONE.width, height: h.PHONE.height },
        deviceScaleFactor: h.PHONE.deviceScaleFactor,
        isMobile: true,
        hasTouch: true,
    });
    context.setDefaultTimeout(h.LIMITS.wait);
    context.setDefaultNavigationTimeout(h.LIMITS.load);
    const page = await context.newPage();
    const errors = [];
    const responses = [];
    page.on('console', (m) => m.type() === 'error' && errors.push(m.text()));
    page.on('pageerror', (e) => errors.push(String(e)));
    page.on('response', (r) => responses.push({ url: r.url(), type: r.headers()['content-type'] || '' }));
    await page.addInitScript(() => { window.arenaTextKeep = true; });
    if (initScript) {
        await page.addInitScript(initScript);
    }
    await page.goto(suite.server.url + query);
    return { context, page, errors, responses };
}

test('the page ships no font file and loads none', async () => {
    const fontFile = /\.(ttf|otf|woff2?|ttc)$/i;
    const files = fs.readdirSync(h.SITE, { recursive: true }).map(String);
    assert.deepEqual(files.filter((f) => fontFile.test(f)), [], 'font files in the site');
    // The runtime's data package holds the shipped settings, and no font's tables.
    for (const data of files.filter((f) => /\.data$/.test(f))) {
        const bytes = fs.readFileSync(path.join(h.SITE, data)).toString('latin1');
        assert.ok(!['glyf', 'cmap', 'CFF ', 'hmtx'].some((t) => bytes.includes(t)),
            `${data} holds no font`);
    }
    for (const file of files) {
        const full = path.join(h.SITE, file);
        if (fs.statSync(full).isFile()) {
            const head = fs.readFileSync(full).subarray(0, 4).toString('latin1');
            assert.ok(!['\0\x01\0\0', 'OTTO', 'wOFF', 'wOF2', 'ttcf'].includes(head),
                `${file} is a font`);
        }
    }
    const { context, page, errors, responses } = await openSample(SAMPLE);
    try {
        await h.waitForFrames(page, 10);
        assert.deepEqual(responses.filter((r) => fontFile.test(new URL(r.url).pathname) ||
            /font/.test(r.type)), [], 'font downloads');
        assert.equal(await page.evaluate(() => document.fonts.size), 0, 'web fonts added');
        assert.ok((await page.evaluate(() => window.arenaText.rasterizations)) > 20,
            'labels were drawn');
        assert.deepEqual(errors, [], 'console errors');
    } finally {
        await context.close();
    }
});

// Runs in the page: for a kept image of the game, the x of each probe's best match (drawn by a
// plain canvas in the same font), and the x of each probe in the browser's own layout of the
// text (a span with dir="auto").
function locateProbes({ text, probes }) {
    const image = window.arenaText.images[text];
    if (!image) {
        return { missing: Object.keys(window.arenaText.images) };
    }
    const white = (data, i) => (data[i + 3] / 255) * ((data[i] + data[i + 1] + data[i + 2]) / 765);
    let ink = 0;
    for (let i = 0; i < image.data.length; i += 4) {
        ink += white(image.data, i) > 0.5 ? 1 : 0;
    }
    const font = window.arenaText.font(image.px, image.bold);
    const span = document.createElement('span');
    span.dir = 'auto';
    span.style.font = font;
    span.style.whiteSpace = 'pre';
    span.style.position = 'absolute';
    span.style.left = '0px';
    span.style.top = '0px';
    span.textContent = text;
    document.body.appendChild(span);
    const spanLeft = span.getBoundingClientRect().left;
    const result = { ink, game: [], dom: [] };
    for (const probe of probes) {
        // The browser's layout.
        const at = text.indexOf(probe);
        const range = document.createRange();
        range.setStart(span.firstChild, at);
        range.setEnd(span.firstChild, at + probe.length);
        result.dom.push(range.getBoundingClientRect().left - spanLeft);
        // The probe alone, white on clear, on the game image's baseline.
        const canvas = document.createElement('canvas');
        const ctx = canvas.getContext('2d', { willReadFrequently: true });
        ctx.font = font;
        const width = Math.ceil(ctx.measureText(probe).width) + 4;
        canvas.width = width;
        canvas.height = image.height;
        ctx.font = font;
        ctx.fillStyle = '#fff';
        ctx.fillText(probe, 2, image.y);
        const part = ctx.getImageData(0, 0, width, image.height).data;
        let best = Infinity;
        let bestX = 0;
        for (let dx = -width; dx <= image.width; ++dx) {
            let cost = 0;
            for (let y = 0; y < image.height; ++y) {
                for (let x = 0; x < width; ++x) {
                    const gx = x + dx;
                    const g = gx >= 0 && gx < image.width ? white(image.data, (y * image.width + gx) * 4) : 0;
                    cost += Math.abs(g - white(part, (y * width + x) * 4));
                }
            }
            if (cost < best) {
                best = cost;
                bestX = dx;
            }
        }
        result.game.push(bestX + 2 - image.x);
    }
    span.remove();
    return result;
}

test('names in every script are drawn, right-to-left ones in the browser\'s visual order', async () => {
    const { context, page, errors } = await openSample(SAMPLE);
    try {
        await h.waitForFrames(page, 20);
        const screenshot = h.outputPath('text-nameplates.png');
        await page.screenshot({ path: screenshot });
        const names = [
            'سائق ماهر', 'तेजस्वी', '🏎️ 👍🏽 🔥', 'Zoë Räcer', 'Гонщик', 'נהג מהיר', '车手王',
            'Οδηγός', 'لاعب 42', '👨‍👩‍👧 Crew', 'Ame\u0301lie',
        ];
        for (const name of names) {
            const { ink, missing } = await page.evaluate(locateProbes, { text: name, probes: [] });
            assert.ok(!missing, `${name} was drawn (kept: ${missing})`);
            assert.ok(ink > 30, `${name} has ink: ${ink} pixels`);
        }
        const cases = [
            { text: 'נהג מהיר', probes: ['נהג', 'מהיר'] },
            { text: 'لاعب 42', probes: ['42', 'لاعب'] },
            { text: '2. נהג מהיר', probes: ['2', 'נהג'] },
            { text: 'سائق ماهر', probes: ['سائق', 'ماهر'] },
        ];
        figures.rtl = [];
        for (const c of cases) {
            const r = await page.evaluate(locateProbes, c);
            assert.ok(!r.missing, `${c.text} was drawn`);
            const gameOrder = Math.sign(r.game[0] - r.game[1]);
            const domOrder = Math.sign(r.dom[0] - r.dom[1]);
            figures.rtl.push({ text: c.text, probes: c.probes, game: r.game, browser: r.dom });
            assert.notEqual(domOrder, 0, `${c.text}: the probes stand apart`);
            assert.equal(gameOrder, domOrder,
                `${c.text}: ${c.probes.join(' / ')} at ${r.game.join(', ')} in the game, ` +
                `${r.dom.map((x) => x.toFixed(1)).join(', ')} in the browser`);
            // And the first probe's place matches, within the slack of the outlines.
            const span = Math.abs(r.dom[0] - r.dom[1]);
            assert.ok(Math.abs(Math.abs(r.game[0] - r.game[1]) - span) < 0.25 * span + 4,
                `${c.text}: the probes are as far apart as in the browser`);
        }
        assert.deepEqual(errors, [], 'console errors');
    } finally {
        await context.close();
    }
});

test('steady frames draw no new text; frames that change ten numbers, their text work', async () => {
    const { context, page, errors } = await openSample(SAMPLE);
    try {
        await h.waitForFrames(page, 30);
        const start = await page.evaluate(() => window.arenaText.frames.length);
        // Twenty rounds of changes (one every 60 frames), however slowly the machine draws.
        await h.waitInPage(page, (n) => window.arenaText.frames.length >= n, start + 1200);
        const frames = await page.evaluate((from) => window.arenaText.frames.slice(from), start);
        // Change frames lay out the ten numbers again; steady frames lay out nothing. Runs the
        // text's frame budget put off are drawn in the frames right after (catching up).
        const catchingUp = (f, i) => f.layouts === 0 && i > 0 && frames[i - 1].deferrals > 0;
        const steady = frames.filter((f, i) => f.layouts === 0 && !catchingUp(f, i));
        const changing = frames.filter((f) => f.layouts >= 10);
        const caughtUp = frames.filter(catchingUp);
        assert.ok(changing.length >= 18, `${changing.length} frames changed numbers`);
        assert.equal(steady.length + changing.length + caughtUp.length, frames.length,
            'every frame is one or another');
        assert.equal(steady.reduce((n, f) => n + f.rasterizations, 0), 0, 'steady frames drew text');
        // The browser's clock has a coarse grain (0.1 ms): means over many frames.
        const mean = (list, key) => +(list.reduce((a, f) => a + f[key], 0) / list.length).toFixed(3);
        const summary = (list) => ({
            frames: list.length,
            rasterizations: list.map((f) => f.rasterizations),
            workMsMean: mean(list, 'workMs'),
            fillMsMean: mean(list, 'fillMs'),
            // What the changes add to a steady frame's UI fill.
            extraMs: +(mean(list, 'fillMs') - mean(steady, 'fillMs')).toFixed(3),
        });
        const half = Math.floor(changing.length / 2);
        figures.steadyFrames = {
            frames: steady.length, rasterizations: 0, fillMsMean: mean(steady, 'fillMs'),
        };
        // The first rounds still meet characters never drawn at their size; the later ones
        // draw from the cache.
        figures.changeFramesFirstRounds = summary(changing.slice(0, half));
        figures.changeFramesLaterRounds = summary(changing.slice(half));
        for (const f of changing.slice(half)) {
            assert.ok(f.rasterizations <= 2, `a later change frame drew ${f.rasterizations} runs`);
        }
        const state = await page.evaluate(() => ({
            rasterizations: window.arenaText.rasterizations,
            measurements: window.arenaText.measurements,
            offscreen: window.arenaText.offscreen,
        }));
        figures.totals = state;
        assert.equal(state.offscreen, true, 'drawn in an OffscreenCanvas');
        assert.deepEqual(errors, [], 'console errors');
    } finally {
        await context.close();
    }
});

test('without OffscreenCanvas a canvas element draws the labels', async () => {
    const { context, page, errors } = await openSample(SAMPLE, () => { delete window.OffscreenCanvas; });
    try {
        await h.waitForFrames(page, 10);
        // New labels come in over a few frames (the text's frame budget): until a frame puts
        // none off.
        await h.waitInPage(page, () => {
            const f = window.arenaText.frames;
            return f.length > 0 && f[f.length - 1].deferrals === 0;
        }, null, { frames: 600 });
        const state = await page.evaluate(() => ({
            offscreen: window.arenaText.offscreen,
            rasterizations: window.arenaText.rasterizations,
        }));
        assert.equal(state.offscreen, false);
        assert.ok(state.rasterizations > 20);
        const { ink } = await page.evaluate(locateProbes, { text: 'Zoë Räcer', probes: [] });
        assert.ok(ink > 30, `ink: ${ink}`);
        assert.deepEqual(errors, [], 'console errors');
    } finally {
        await context.close();
    }
});

// The frame-time governor's steps: each change of the resolution draws every label once at its
// new size, and the frames after it draw nothing. The page's clock is made to advance by
// `arenaFrameMs` a frame, so the governor sees frames of exactly that length however fast this
// machine draws; every drawn frame is logged with its scale and its text work.
test('a change of resolution draws each label again once, then nothing', async () => {
    const { context, page, errors } = await openSample('?names=2&autodrive=0', () => {
        window.arenaFrameMs = 1000 / 60;
        window.arenaFrameLog = [];
        let now = 0;
        let lastFrame = -1;
        const raf = window.requestAnimationFrame.bind(window);
        Object.defineProperty(performance, 'now', { configurable: true, value: () => now });
        window.requestAnimationFrame = (callback) => raf((t) => {
            if (t !== lastFrame) {
                lastFrame = t;
                now += window.arenaFrameMs;
            }
            const drawn = window.arenaTest ? window.arenaTest.frames : 0;
            callback(now);
            const hook = window.arenaTest;
            if (hook && hook.frames > drawn && window.arenaText && window.arenaText.frames.length) {
                const text = window.arenaText.frames[window.arenaText.frames.length - 1];
                window.arenaFrameLog.push({
                    scale: hook.resolutionScale, rasterizations: text.rasterizations,
                    layouts: text.layouts,
                });
            }
        });
    });
    try {
        await h.waitForFrames(page, 60);
        // Long frames: the governor steps down a level every 30 frames, to its floor.
        await page.evaluate(() => { window.arenaFrameMs = 40; });
        await h.waitForHook(page, () => window.arenaTest.resolutionScale === 0.5, null,
            { frames: 300 });
        await h.waitMoreFrames(page, 60);
        const log = await page.evaluate(() => window.arenaFrameLog);
        const steps = [];
        for (let i = 1; i < log.length; ++i) {
            if (log[i].scale !== log[i - 1].scale) {
                steps.push(i);
            }
        }
        assert.deepEqual(steps.map((i) => +log[i].scale.toFixed(2)), [0.85, 0.7, 0.6, 0.5],
            'the steps down');
        // Every run the labels show (some show the same), drawn at the full resolution by the
        // first frames.
        const first = log.slice(0, steps[0]).reduce((n, f) => n + f.rasterizations, 0);
        assert.ok(first > 40, `${first} runs drawn at the start`);
        figures.resolutionSteps = { runsAtStart: first, steps: [] };
        for (const [k, at] of steps.entries()) {
            const step = log[at];
            const next = k + 1 < steps.length ? steps[k + 1] : log.length;
            const after = log.slice(at + 1, next);
            const scale = +step.scale.toFixed(2);
            figures.resolutionSteps.steps.push({ scale, rasterizations: step.rasterizations });
            assert.equal(step.rasterizations, first, `at ${scale}: each label drawn once more`);
            assert.ok(after.length >= 20, `${after.length} frames at ${scale}`);
            assert.deepEqual(after.filter((f) => f.rasterizations > 0 || f.layouts > 0), [],
                `the frames after the step to ${scale} draw and lay out nothing`);
        }
        // Before the first step, once the first frames are drawn: nothing either.
        const settled = log.slice(0, steps[0]).findIndex((f, i, all) =>
            all.slice(i).every((g) => g.rasterizations === 0));
        assert.ok(settled >= 0 && steps[0] - settled >= 30, 'steady frames at the full resolution');
        assert.deepEqual(errors, [], 'console errors');
    } finally {
        await context.close();
    }
});
