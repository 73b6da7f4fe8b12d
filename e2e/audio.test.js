// Sound and memory in headless Chromium on a phone: no audio before the first tap and the
// audio context running after it; mute, the name and the flag kept across a reload; the best
// time on the end screen after two matches; the pause button stopping the game clock. The
// sound's start-up time and the mix's highest peak are written to the figures.
'use strict';

const { test: nodeTest } = require('node:test');
const assert = require('node:assert/strict');
const h = require('./helpers');

const test = (name, fn) => nodeTest(name, { timeout: 20 * 60 * 1000 }, fn);

// Computer cars start above the player's level and chase it: a match ends within seconds.
const QUICK = `?autodrive=0&${h.overlay('quickdeath')}&governor=0`;
// The longest a quick match may take to end, in seconds of game time.
const DEATH_WAIT = 120;

const suite = h.browserSuite('audio-figures.json');
const figures = suite.figures;

// A phone context whose pages publish their screens (window.arenaScreens) every frame.
async function openContext() {
    const { context, page, errors } = await h.openPhonePage(suite.browser, suite.server.url + QUICK,
        { init: h.publishScreens });
    await h.waitForFrames(page, 5);
    await waitForPanel(page, 'MainMenu');
    return { context, page, errors };
}

const { screens, waitForPanel, tapRect, tapUntil } = h;
const audio = (page) => page.evaluate(() => ({
    state: window.arenaTest.audioState,
    played: window.arenaTest.audioPlayed,
    muted: window.arenaTest.audioMuted,
    context: window.Module && window.Module.arenaAudio && window.Module.arenaAudio.context
        ? window.Module.arenaAudio.context.state : 'none',
}));

// "Mm Ss" to seconds.
function seconds(text) {
    const m = /(\d+)m (\d+)s/.exec(text);
    assert.ok(m, `a time: ${text}`);
    return Number(m[1]) * 60 + Number(m[2]);
}

test('no sound before the first tap; mute, name and flag survive a reload', async () => {
    const { context, page, errors } = await openContext();
    try {
        await h.waitMoreFrames(page, 30);
        let a = await audio(page);
        assert.notEqual(a.context, 'none', 'the page has an audio context');
        assert.notEqual(a.context, 'running', 'the context waits for a gesture');
        assert.equal(a.state, 1);
        assert.equal(a.played, 0, 'nothing played before the first tap');

        // The first tap, on the title where no button is: the context runs.
        await page.touchscreen.tap(h.PHONE.width / 2, h.PHONE.height * 0.12);
        await h.waitForHook(page, () => window.arenaTest.audioState === 2);
        a = await audio(page);
        assert.equal(a.context, 'running');

        // A name with markup, a flag, and the sound switched off.
        const s = await screens(page);
        await tapRect(page, s.rects.name);
        await h.waitForHook(page, () => document.activeElement.className === 'arena-text editing');
        await page.keyboard.type('Zoë <b>');
        await tapUntil(page, 'flagButton', () => window.arenaScreens.flagSelection);
        await tapRect(page, (await screens(page)).rects.flags[4]);
        await h.waitForHook(page, () => !window.arenaScreens.flagSelection);
        await h.waitForHook(page, () => window.arenaScreens.profile.name === 'Zoë <b>');
        assert.equal((await screens(page)).profile.flag, 'Flag05');
        await tapUntil(page, 'SoundSwitch', () => window.arenaTest.audioMuted === 1);
        await h.waitMoreFrames(page, 5);

        await page.reload();
        await h.waitForFrames(page, 5);
        await waitForPanel(page, 'MainMenu');
        const back = await screens(page);
        assert.equal(back.fieldText, 'Zoë <b>', 'the last name typed is the field\'s text');
        assert.equal(back.profile.name, 'Zoë <b>');
        assert.equal(back.profile.flag, 'Flag05', 'the last flag chosen is the default');
        a = await audio(page);
        assert.equal(a.muted, 1, 'still muted');
        assert.equal(a.played, 0, 'nothing played before the first tap of this visit either');
        assert.notEqual(a.context, 'running');
        figures.audioStartupMs = await page.evaluate(() => window.arenaTest.audioStartupMs);
        figures.audioDeviceMs = await page.evaluate(() => window.arenaTest.audioDeviceMs);
        assert.deepEqual(errors, []);
    } finally {
        await context.close();
    }
});

test('the best time shows on the end screen after two matches, and the pause stops the clock', async () => {
    const { context, page, errors } = await openContext();
    try {
        await tapUntil(page, 'play', () => window.arenaScreens.panel === 'IngameMenu');
        await h.waitForHook(page, () => window.arenaTest.audioState === 2);

        // The pause: the clock stands still until resumed.
        await tapUntil(page, 'Pause', () => window.arenaTest.matchPaused === 1);
        const stopped = await page.evaluate(() => window.arenaTest.time);
        await h.waitMoreFrames(page, 20);
        assert.equal(await page.evaluate(() => window.arenaTest.time), stopped,
            'no game time passes while paused');
        await tapUntil(page, 'Resume', () => window.arenaTest.matchPaused === 0);
        await h.waitForHook(page, (t) => window.arenaTest.time > t, stopped);

        const times = [];
        const kills = [];
        for (let match = 0; match < 2; ++match) {
            await waitForPanel(page, 'EndgameMenu', DEATH_WAIT);
            const end = await screens(page);
            times.push(seconds(end.end.timeAlive));
            kills.push(Number(end.end.carsKilled));
            assert.match(end.best, /^BEST {2}\d+m \d+s {2}· {2}\d+ KILLS?$/);
            assert.equal(seconds(end.best), Math.max(...times), 'the best of the matches so far');
            if (match === 0) {
                assert.equal(end.newBest, true, 'a first match is a new best');
                await tapUntil(page, 'restart', () => window.arenaScreens.panel === 'IngameMenu');
            } else if (times[1] > times[0] || kills[1] > kills[0]) {
                assert.equal(end.newBest, true, 'a beaten best is marked');
            } else if (times[1] < times[0]) {
                assert.equal(end.newBest, false, 'a match below the best is not');
            }
        }
        figures.audioPlayed = await page.evaluate(() => window.arenaTest.audioPlayed);
        figures.audioPeak = await page.evaluate(() => window.arenaTest.audioPeak);
        assert.ok(figures.audioPlayed > 0, 'the matches were heard');
        assert.ok(figures.audioPeak <= 1.0 + 1e-6, 'the mix never passes full scale');

        // The bests are kept for the next visit.
        await page.reload();
        await h.waitForFrames(page, 5);
        await waitForPanel(page, 'MainMenu');
        assert.equal(seconds((await screens(page)).best), Math.max(...times));
        assert.deepEqual(errors, []);
    } finally {
        await context.close();
    }
});
