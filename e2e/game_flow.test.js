// The whole game in headless Chromium on a phone, played as a person would with touch: a name
// typed into the menu, a flag picked, Play, the joystick and the dash button, a death, the end
// screen, a restart, another death, the main menu and one more match. Screenshots of each
// screen in portrait and landscape are saved. Then the figures of a full match: frame time with
// the computer cars, and memory over ten matches.
'use strict';

const { test: nodeTest } = require('node:test');
const assert = require('node:assert/strict');
const h = require('./helpers');

const test = (name, fn) => nodeTest(name, { timeout: 20 * 60 * 1000 }, fn);

// Computer cars start above the player's level and chase it: a match ends within seconds.
const QUICK = `?autodrive=0&${h.overlay('quickdeath')}`;
// The longest a quick match may take to end, in seconds of game time (a busy machine takes
// longer in wall time to play them).
const DEATH_WAIT = 120;

const suite = h.browserSuite('game-flow-figures.json');
const figures = suite.figures;

// A phone page that publishes its screens (window.arenaScreens) every frame; `safeArea` stands
// in for the page's env(safe-area-inset-*): [top, right, bottom, left] in CSS pixels. With
// `keyboard` (a fraction of the page's height), window.arenaTestKeyboard(shown) stands in for a
// phone's keyboard as a browser that only shrinks the visual viewport reports it (headless
// Chromium shows none): the visual viewport keeps that fraction of the height, from the top.
async function openGame(query, safeArea, keyboard) {
    // At a fixed resolution: taps go where the screens' rectangles say, and a busy machine's
    // frame-time governor would resize the drawing buffer between a tap and the frame that
    // takes it.
    const opened = await h.openPhonePage(suite.browser, suite.server.url + query + '&governor=0', {
        init: ([inset, fraction]) => {
            window.arenaScreensWanted = true;
            if (inset) {
                window.arenaSafeAreaTest = inset;
            }
            if (fraction) {
                const viewport = new EventTarget();
                let shown = false;
                Object.defineProperties(viewport, {
                    width: { get: () => window.innerWidth },
                    height: { get: () => window.innerHeight * (shown ? fraction : 1) },
                    offsetTop: { value: 0 },
                    offsetLeft: { value: 0 },
                    pageTop: { value: 0 },
                    pageLeft: { value: 0 },
                    scale: { value: 1 },
                });
                Object.defineProperty(window, 'visualViewport', { configurable: true, get: () => viewport });
                window.arenaTestKeyboard = (on) => {
                    shown = on;
                    viewport.dispatchEvent(new Event('resize'));
                };
            }
        },
        initArg: [safeArea || null, keyboard || 0],
    });
    await h.waitForFrames(opened.page, 5);
    return opened;
}

const { screens, waitForPanel, tapAway } = h;

function centre(rect) {
    assert.ok(rect, 'the element is shown');
    return { x: rect.x + rect.w / 2, y: rect.y + rect.h / 2 };
}

async function tap(page, rect) {
    const p = centre(rect);
    await page.touchscreen.tap(p.x, p.y);
}

// The screen now, in portrait and then turned to landscape and back. (The drawing buffer follows
// the page's box, times the frame-time governor's scale on a slow machine: wait for its shape.)
async function shoot(page, name) {
    await page.screenshot({ path: h.outputPath(`${name}-portrait.png`) });
    await page.setViewportSize({ width: h.PHONE.height, height: h.PHONE.width });
    await h.waitForHook(page, () => window.arenaTest.width > window.arenaTest.height);
    await h.waitMoreFrames(page, 4);
    await page.screenshot({ path: h.outputPath(`${name}-landscape.png`) });
    await page.setViewportSize({ width: h.PHONE.width, height: h.PHONE.height });
    await h.waitForHook(page, () => window.arenaTest.width < window.arenaTest.height);
    await h.waitMoreFrames(page, 4);
}

// Taps the name field, types `text` into the page's HTML input over it.
async function typeName(page, text) {
    const s = await screens(page);
    await tap(page, s.rects.name);
    await h.waitForHook(page, () => document.activeElement.className === 'arena-text editing');
    await page.keyboard.press('Control+A');
    await page.keyboard.press('Backspace');
    await page.keyboard.type(text);
}

// Drives with the joystick: a thumb down in its zone, pushed left and up, held a while.
async function steer(page, cdp) {
    const s = await screens(page);
    const zone = s.rects.stick;
    const from = { x: zone.x + zone.w * 0.3, y: zone.y + zone.h * 0.6 };
    const before = await h.hook(page);
    await h.touchDrag(page, cdp, from, { x: from.x - 40, y: from.y - 80 }, { holdFrames: 40 });
    return h.distance(before, await h.hook(page));
}

async function dashWithButton(page) {
    await h.waitForGame(page, () => window.arenaScreens.panel !== 'IngameMenu' ||
        (window.arenaScreens.dash.ready && window.arenaScreens.rects.dash), null, DEATH_WAIT);
    const s = await screens(page);
    if (s.panel !== 'IngameMenu') {
        return false;  // died before the gauge filled
    }
    // A tap lost to a busy machine's frame is tapped again, as a player would.
    for (let tries = 0; tries < 3; ++tries) {
        await tap(page, s.rects.dash);
        try {
            await h.waitForHook(page, () => !window.arenaScreens.dash.ready ||
                window.arenaScreens.panel !== 'IngameMenu', null, { frames: 30, wallMs: 10000 });
            return !(await screens(page)).dash.ready;  // false: the car was lost first
        } catch (e) {
            // still ready: tap again
        }
    }
    return false;
}

function checkEndScreen(end) {
    assert.ok(end.killer.length > 0, `the killer is named: '${end.killer}'`);
    assert.match(end.timeAlive, /^\d+m \d+s$/, 'time alive');
    assert.match(end.carsKilled, /^\d+$/, 'cars destroyed');
}

test('a player plays the whole game by touch: menu, match, death, restart, menu, match', async () => {
    // 1/60 s of game time a frame: the stick and the dash race the computer cars in frames
    // (the touches wait for them), however long a busy machine takes to draw each one.
    const { context, page, errors, cdp } = await openGame(QUICK + '&fixed=1');
    try {
        await waitForPanel(page, 'MainMenu');
        await shoot(page, 'main-menu');

        // A name with markup in it, then the flag button: the edit ends with that tap.
        const name = 'Zoë <size=99>';
        await typeName(page, name);
        await tap(page, (await screens(page)).rects.flagButton);
        await h.waitForHook(page, () => window.arenaScreens.flagSelection);
        await h.waitMoreFrames(page, 3);
        let s = await screens(page);
        assert.equal(s.profile.name, name, 'the end of the edit reached the profile');
        assert.ok(s.rects.flags.length >= 12, `${s.rects.flags.length} flags to pick from`);
        await shoot(page, 'flag-selection');
        s = await screens(page);
        await tap(page, s.rects.flags[4]);
        await h.waitForHook(page, () => !window.arenaScreens.flagSelection);
        assert.equal((await screens(page)).profile.flag, 'Flag05');

        await tapAway(page, 'play');
        await waitForPanel(page, 'IngameMenu');
        await h.waitForHook(page, () => window.arenaScreens.carAlive);
        s = await screens(page);
        assert.equal(s.nameplate, name, 'the nameplate shows the typed name as typed');
        await shoot(page, 'in-game');

        // Quick matches race the computer cars: the car may be lost before the stick or the
        // dash had their turn. Then the match is restarted and tried again.
        let moved = 0;
        let dashed = false;
        for (let attempt = 0; attempt < 5 && !(moved > 1 && dashed); ++attempt) {
            if (attempt > 0) {
                await waitForPanel(page, 'EndgameMenu', DEATH_WAIT);
                await tapAway(page, 'restart');
                await waitForPanel(page, 'IngameMenu');
                await h.waitForHook(page, () => window.arenaScreens.carAlive);
            }
            moved = await steer(page, cdp);
            dashed = moved > 1 && await dashWithButton(page);
        }
        assert.ok(moved > 1, `the joystick drove the car ${moved.toFixed(1)} m`);
        assert.ok(dashed, 'a tap on the ready dash button started a dash');

        await waitForPanel(page, 'EndgameMenu', DEATH_WAIT);
        s = await screens(page);
        checkEndScreen(s.end);
        figures.firstDeath = s.end;
        await shoot(page, 'end-screen');

        // Again, and a second death with its own texts.
        await tapAway(page, 'restart');
        await h.waitForHook(page, () => window.arenaScreens.carAlive);
        assert.equal((await screens(page)).nameplate, name, 'the profile stays for a restart');
        await waitForPanel(page, 'EndgameMenu', DEATH_WAIT);
        s = await screens(page);
        checkEndScreen(s.end);
        figures.secondDeath = s.end;

        // Back to the menu: a fresh profile, from the field's initial text, which is the last
        // name typed (the page remembers it). A name typed then Play tapped at once.
        await tapAway(page, 'mainMenu');
        await waitForPanel(page, 'MainMenu');
        s = await screens(page);
        assert.equal(s.fieldText, name, 'the field starts with the last name typed');
        assert.equal(s.profile.name, name, 'a new profile with the field\'s initial text');
        await typeName(page, 'Quick');
        await tap(page, s.rects.play);
        await waitForPanel(page, 'IngameMenu');
        await h.waitForHook(page, () => window.arenaScreens.carAlive);
        assert.equal((await screens(page)).nameplate, 'Quick', 'typed then Play at once');
        assert.deepEqual(errors, [], 'console errors');
    } finally {
        await context.close();
    }
});

test('an empty name and a very long pasted one keep the layout', async () => {
    const { context, page, errors } = await openGame(QUICK);
    try {
        await waitForPanel(page, 'MainMenu');
        await tapAway(page, 'play');
        await waitForPanel(page, 'IngameMenu');
        await h.waitForHook(page, () => window.arenaScreens.carAlive);
        assert.equal((await screens(page)).nameplate, 'Player', 'the placeholder for no name');
        await waitForPanel(page, 'EndgameMenu', DEATH_WAIT);
        await tapAway(page, 'mainMenu');
        await waitForPanel(page, 'MainMenu');
        const s = await screens(page);
        await tap(page, s.rects.name);
        await h.waitForHook(page, () => document.activeElement.className === 'arena-text editing');
        await page.keyboard.insertText('W'.repeat(10000));
        await page.keyboard.press('Enter');
        await h.waitMoreFrames(page, 3);
        const typed = (await screens(page)).profile.name;
        assert.equal(typed, 'W'.repeat(16), 'the field keeps its limit');
        await tapAway(page, 'play');
        await waitForPanel(page, 'IngameMenu');
        await h.waitForHook(page, () => window.arenaScreens.carAlive);
        await h.waitMoreFrames(page, 10);
        await page.screenshot({ path: h.outputPath('long-name-portrait.png') });
        assert.equal((await screens(page)).nameplate, typed);
        assert.deepEqual(errors, [], 'console errors');
    } finally {
        await context.close();
    }
});

test('the name field shows above a phone keyboard while it is edited', async () => {
    const { context, page, errors } = await openGame(QUICK, null, 0.45);
    try {
        await waitForPanel(page, 'MainMenu');
        const s = await screens(page);
        assert.ok(s.rects.name.y + s.rects.name.h > h.PHONE.height * 0.45,
            'the field lies where the keyboard opens');
        await tap(page, s.rects.name);
        await h.waitForHook(page, () => document.activeElement.className === 'arena-text editing');
        await page.evaluate(() => window.arenaTestKeyboard(true));
        await h.waitMoreFrames(page, 3);
        const box = () => page.evaluate(() => {
            const r = document.activeElement.getBoundingClientRect();
            return { top: r.top, bottom: r.bottom, visible: window.visualViewport.height,
                lift: document.getElementById('canvas').style.transform };
        });
        const lifted = await box();
        assert.ok(lifted.top >= 0 && lifted.bottom <= lifted.visible,
            `the field (${lifted.top}..${lifted.bottom}) is above the keyboard (${lifted.visible})`);
        await page.screenshot({ path: h.outputPath('name-over-keyboard-portrait.png') });

        // Typed while lifted; one limit for every character: 16 emoji, not 8 (UTF-16 units).
        await page.keyboard.insertText('\u{1F3CE}'.repeat(20));
        await page.keyboard.press('Enter');
        await page.evaluate(() => window.arenaTestKeyboard(false));
        await h.waitMoreFrames(page, 3);
        const after = await screens(page);
        assert.equal(after.profile.name, '\u{1F3CE}'.repeat(16), 'sixteen characters kept');
        assert.equal(await page.evaluate(() => document.getElementById('canvas').style.transform),
            '', 'the menu comes down when the edit ends');
        for (const k of ['x', 'y', 'w', 'h']) {
            assert.ok(Math.abs(after.rects.name[k] - s.rects.name[k]) < 1,
                `the field back in its place (${k}: ${after.rects.name[k]} vs ${s.rects.name[k]})`);
        }
        assert.deepEqual(errors, [], 'console errors');
    } finally {
        await context.close();
    }
});

test('with a notch and a home bar, every button stays inside the safe area', async () => {
    const inset = [47, 0, 34, 0];  // a notched phone in portrait
    const { context, page, errors } = await openGame(QUICK, inset);
    try {
        const inside = (rect, what) => {
            assert.ok(rect, `${what} is shown`);
            assert.ok(rect.y >= inset[0] - 0.5, `${what} clears the notch: top ${rect.y}`);
            assert.ok(rect.y + rect.h <= h.PHONE.height - inset[2] + 0.5,
                `${what} clears the home bar: bottom ${rect.y + rect.h}`);
        };
        await waitForPanel(page, 'MainMenu');
        let s = await screens(page);
        for (const what of ['name', 'flagButton', 'play']) {
            inside(s.rects[what], what);
        }
        await tap(page, s.rects.play);
        await waitForPanel(page, 'IngameMenu');
        await h.waitForHook(page, () => window.arenaScreens.rects.dash);
        inside((await screens(page)).rects.dash, 'dash');
        await waitForPanel(page, 'EndgameMenu', DEATH_WAIT);
        s = await screens(page);
        inside(s.rects.restart, 'restart');
        inside(s.rects.mainMenu, 'main menu');
        await page.screenshot({ path: h.outputPath('end-screen-notch-portrait.png') });
        assert.deepEqual(errors, [], 'console errors');
    } finally {
        await context.close();
    }
});

// Per-frame CPU time of our frame function over `count` frames of a running match with every
// computer car in it, read at every animation frame (the game draws one frame per animation
// frame); frames of the end screen or before the cars are all there are not counted.
async function matchFrameTimes(page, count, cars) {
    return page.evaluate(({ n, cars }) => new Promise((resolve) => {
        const times = [];
        let carSum = 0;
        let last = window.arenaTest.frameCpuMs;
        let lastFrames = window.arenaTest.frames;
        const tick = () => {
            const t = window.arenaTest;
            const s = window.arenaScreens;
            if (t.frames === lastFrames + 1 && s && s.panel === 'IngameMenu' && s.carAlive &&
                s.cars >= cars) {
                times.push(t.frameCpuMs - last);
                carSum += s.cars - 1;
            }
            last = t.frameCpuMs;
            lastFrames = t.frames;
            if (times.length >= n) {
                resolve({ times, meanComputerCars: carSum / times.length });
            } else {
                requestAnimationFrame(tick);
            }
        };
        requestAnimationFrame(tick);
    }), { n: count, cars });
}

test('frame time of a full match with the computer cars', async () => {
    // The player's car drives itself (gears, away from stronger cars) among computer cars that
    // chase gears only; a death restarts, and only frames of a running match with every
    // computer car in it count.
    const { context, page, errors } = await openGame(`?autodrive=1&${h.overlay('calm')}`);
    try {
        await waitForPanel(page, 'MainMenu');
        await tap(page, (await screens(page)).rects.play);
        let done = false;
        const restarts = setInterval(async () => {
            const s = await screens(page).catch(() => null);
            if (!done && s && s.panel === 'EndgameMenu' && s.rects.restart) {
                await tap(page, s.rects.restart).catch(() => {});
            }
        }, 500);
        let measured;
        try {
            // Computer cars destroy each other and come back a second later: the frames count
            // once ten or more of the spawner's fifteen are in.
            measured = await matchFrameTimes(page, 600, 11);
        } finally {
            done = true;
            clearInterval(restarts);
        }
        const times = measured.times.sort((a, b) => a - b);
        figures.fullMatchFrameCpuMs = {
            frames: times.length,
            meanComputerCars: +measured.meanComputerCars.toFixed(1),
            median: +times[Math.floor(times.length / 2)].toFixed(3),
            worst: +times[times.length - 1].toFixed(3),
        };
        assert.deepEqual(errors, [], 'console errors');
    } finally {
        await context.close();
    }
});

test('memory over ten matches', async () => {
    const { context, page, errors, cdp } = await openGame(QUICK);
    try {
        const samples = [];
        for (let match = 1; match <= 10; ++match) {
            if (match === 1) {
                await waitForPanel(page, 'MainMenu');
                await tapAway(page, 'play');
            } else {
                await tapAway(page, 'restart');
            }
            await waitForPanel(page, 'EndgameMenu', DEATH_WAIT);
            await cdp.send('HeapProfiler.collectGarbage');
            const js = await cdp.send('Runtime.getHeapUsage');
            const s = await screens(page);
            const wasm = await page.evaluate(() => Module.HEAP8.length);
            samples.push({ match, jsHeapUsed: js.usedSize, wasmMemory: wasm, mallocInUse: s.heapUsed });
        }
        figures.memoryOverTenMatches = samples;
        assert.deepEqual(errors, [], 'console errors');
    } finally {
        await context.close();
    }
});

test('time to the first frame of the main menu, cold and warm, and the bundle', async () => {
    const context = await suite.browser.newContext({ viewport: { width: h.PHONE.width, height: h.PHONE.height },
        deviceScaleFactor: h.PHONE.deviceScaleFactor, isMobile: true, hasTouch: true });
    try {
        const page = await context.newPage();
        const firstFrame = async () => {
            await h.waitForHook(page, () => window.arenaTest && window.arenaTest.firstFrameMs > 0);
            return Math.round(await page.evaluate(() => window.arenaTest.firstFrameMs));
        };
        await page.goto(suite.server.url);
        const cold = await firstFrame();
        await page.reload();
        const warm = await firstFrame();
        figures.menuFirstFrameMs = { cold, warm };
        figures.bundle = h.bundleSizes();
    } finally {
        await context.close();
    }
});
