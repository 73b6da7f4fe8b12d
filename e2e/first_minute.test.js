// The first minute as a new player meets it, on a phone page in portrait and in landscape: the
// stick steers true while the drawing resolution steps down under the finger, the car starts
// facing the open floor, and a match from a fresh profile shows its start, a level-up, a kill
// (when one comes) and the end screen with how the match ended. Screenshots of each are saved.
'use strict';

const { test: nodeTest } = require('node:test');
const assert = require('node:assert/strict');
const h = require('./helpers');

const test = (name, fn) => nodeTest(name, { timeout: 20 * 60 * 1000 }, fn);

// The longest a match may take to reach a moment, in seconds of game time.
const MOMENT_WAIT = 240;

const ORIENTATIONS = [
    { name: 'portrait', width: h.PHONE.width, height: h.PHONE.height },
    { name: 'landscape', width: h.PHONE.height, height: h.PHONE.width },
];

const suite = h.browserSuite();

// A fresh profile (a new browser context) on a phone page of that orientation, publishing its
// screens every frame.
async function openPhone(query, orientation) {
    const opened = await h.openPhonePage(suite.browser, suite.server.url + query,
        { viewport: orientation, init: h.publishScreens });
    await h.waitForFrames(opened.page, 5);
    return opened;
}

const { screens, waitForPanel } = h;

// Degrees from `b` to `a`, folded into -180..180.
function angleBetween(a, b) {
    return ((a - b + 540) % 360) - 180;
}

function finger(cdp, type, p) {
    const points = p ? [{ x: p.x, y: p.y, id: 1, radiusX: 4, radiusY: 4, force: 1 }] : [];
    return cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points });
}

// Moves the held finger to `to` and holds it until the car has turned to where it points.
async function pushTo(page, cdp, to) {
    await finger(cdp, 'touchMove', to);
    await h.waitMoreFrames(page, 45);
    return (await h.hook(page)).carHeading;
}

for (const orientation of ORIENTATIONS) {
    test(`${orientation.name}: the stick steers true across a step of the drawing resolution`,
        async () => {
            const { context, page, errors, cdp } =
                await openPhone('?start=0&governor=0&fixed=1&ai=0&gears=0', orientation);
            try {
                await waitForPanel(page, 'IngameMenu');
                await h.waitForHook(page, () => window.arenaScreens.carAlive);
                await h.waitMoreFrames(page, 3);
                // It started facing the middle and has driven straight since: on a slow machine
                // it may have passed the middle already, but it is still on the line through it
                // (unless it reached the far wall).
                let car = await h.hook(page);
                const rad = car.carHeading * Math.PI / 180;
                const offLine = Math.abs(car.carX * Math.cos(rad) - car.carZ * Math.sin(rad));
                const atWall = Math.max(Math.abs(car.carX), Math.abs(car.carZ)) > 38;
                assert.ok(offLine < 2 || atWall,
                    `the car drives on a line through the middle: ${offLine.toFixed(2)} m off it`);

                const zone = (await screens(page)).rects.stick;
                const at = { x: zone.x + zone.w * 0.5, y: zone.y + zone.h * 0.5 };
                const reach = 70;  // CSS pixels, past the stick's radius
                await finger(cdp, 'touchStart', at);
                await h.waitMoreFrames(page, 2);
                const right = await pushTo(page, cdp, { x: at.x + reach, y: at.y });
                assert.ok(Math.abs(angleBetween(right, 90)) < 15, `right before the step: ${right}`);

                // The resolution halves under the finger, as a slow phone's governor does.
                const before = await h.hook(page);
                await page.evaluate(() => window.Module._arena_web_force_scale(0.5));
                await h.waitForHook(page, (w) => window.arenaTest.width < w * 0.75, before.width);
                car = await h.hook(page);
                assert.equal(car.resolutionScale, 0.5);
                const pushes = [
                    { name: 'right', to: { x: at.x + reach + 10, y: at.y }, heading: 90 },
                    { name: 'left', to: { x: at.x - reach, y: at.y }, heading: -90 },
                    { name: 'up', to: { x: at.x, y: at.y - reach }, heading: 0 },
                    { name: 'down', to: { x: at.x, y: at.y + reach }, heading: 180 },
                ];
                for (const push of pushes) {
                    const heading = await pushTo(page, cdp, push.to);
                    assert.ok(Math.abs(angleBetween(heading, push.heading)) < 15,
                        `${push.name} after the step: heading ${heading}, wanted ${push.heading}`);
                }
                await finger(cdp, 'touchEnd', null);
                await page.screenshot({ path: h.outputPath(`first-minute-steer-${orientation.name}.png`) });
                assert.deepEqual(errors, [], 'console errors');
            } finally {
                await context.close();
            }
        });

    test(`${orientation.name}: a new player's first match from the menu to the end screen`,
        async () => {
            const { context, page, errors } = await openPhone('?autodrive=1&governor=0', orientation);
            const shot = (moment) => page.screenshot(
                { path: h.outputPath(`first-minute-${moment}-${orientation.name}.png`) });
            try {
                await waitForPanel(page, 'MainMenu');
                await shot('menu');
                await h.tapAway(page, 'play');
                await waitForPanel(page, 'IngameMenu');
                await h.waitForHook(page, () => window.arenaScreens.carAlive);
                let s = await screens(page);
                assert.equal(s.board.lines[0], 'You', 'the board shows the player before it fills');
                assert.ok(s.hint.steer && s.hint.dash, 'the first match shows its hint');
                await shot('start');

                // A level-up (the car drives itself to the gears).
                await h.waitForGame(page, () => window.arenaTest.carLevel >= 2 ||
                    window.arenaScreens.panel !== 'IngameMenu', null, MOMENT_WAIT);
                if ((await screens(page)).panel === 'IngameMenu') {
                    await shot('level-up');
                }
                // A kill, if the match gives one before the end.
                await h.waitForGame(page, () => window.arenaTest.carKills >= 1 ||
                    window.arenaScreens.panel !== 'IngameMenu', null, MOMENT_WAIT);
                if ((await screens(page)).panel === 'IngameMenu') {
                    await shot('kill');
                }

                await waitForPanel(page, 'EndgameMenu', MOMENT_WAIT * 2);
                s = await screens(page);
                assert.ok(s.end.killer.length > 0, 'the killer is named');
                assert.match(s.end.cause, /^(Rammed by|Head-on with|Caught in)/,
                    `how the match ended: '${s.end.cause}'`);
                await shot('end');
                assert.deepEqual(errors, [], 'console errors');
            } finally {
                await context.close();
            }
        });
}
